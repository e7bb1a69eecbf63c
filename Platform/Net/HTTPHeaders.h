#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Header fields in the order they were added; names compare without regard to case.
class HTTPHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    // Replaces every field of that name.
    void set(std::string_view name, std::string value);
    void add(std::string name, std::string value);
    void remove(std::string_view name);

    // Every value of the name joined with ", ", as HTTP allows for repeated fields; absent without one.
    std::optional<std::string> value(std::string_view name) const;
    bool contains(std::string_view name) const;
    const std::vector<Field>& fields() const { return fields_; }

    friend bool operator==(const HTTPHeaders&, const HTTPHeaders&) = default;

private:
    std::vector<Field> fields_;
};

// Whether two header names are the same field.
bool sameHeaderName(std::string_view left, std::string_view right);

} // namespace platform
