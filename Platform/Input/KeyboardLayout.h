#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// What the current keyboard layout types, for the labels of keys. Thread-safe.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    // The text the key types in the layout's current group at its first level, with no modifiers held;
    // nullopt when it types nothing or no key has the code.
    virtual std::optional<std::string> character(std::int64_t keyCode) = 0;

    // The layout the process uses, followed call by call: until the app installs one there is none, and
    // no key types anything.
    static std::shared_ptr<KeyboardLayout> installed();
    // Replaces the process-wide layout; nullptr restores the empty one.
    static void install(std::shared_ptr<KeyboardLayout> layout);
};

} // namespace platform
