#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace tamsel {

// A permission that capture or dictation needs.
class Permission {
public:
    enum class Case { microphone, systemAudio, accessibility };
    using enum Case;

    constexpr Permission(Case value) : value_(value) {}

    // Raw values are case-sensitive: "Microphone" is nothing.
    static std::optional<Permission> fromRawValue(std::string_view rawValue);

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;

    friend constexpr bool operator==(Permission, Permission) = default;

private:
    Case value_;
};

} // namespace tamsel

template <> struct std::hash<tamsel::Permission> {
    std::size_t operator()(tamsel::Permission permission) const noexcept {
        return std::hash<tamsel::Permission::Case>{}(permission.value());
    }
};
