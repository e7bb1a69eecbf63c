#pragma once

#include <optional>
#include <string>

namespace platform {

// The process environment. Reads and writes go through one lock, so tests that
// change variables do not race with readers on other threads.
struct Environment {
    static std::optional<std::string> get(const std::string& name);
    // A variable that is set and not empty.
    static std::optional<std::string> nonEmpty(const std::string& name);
    static void set(const std::string& name, const std::string& value);
    static void unset(const std::string& name);
};

} // namespace platform
