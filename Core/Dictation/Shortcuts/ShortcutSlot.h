#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tamsel {

class Shortcut;

namespace Shortcuts {

// One of the two shortcuts dictation starts with: speak while holding it, or press it to start and
// again to finish. The raw value names its stored setting.
class Slot {
public:
    enum class Case { hold, toggle };
    using enum Case;

    constexpr Slot(Case value) : value_(value) {}

    static std::optional<Slot> fromRawValue(std::string_view rawValue);
    static constexpr std::array<Case, 2> allCases{hold, toggle};

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;
    // The name people see: "Hold to talk", "Toggle".
    std::string_view name() const;
    // Right Ctrl alone to hold, Ctrl+Alt+Space to toggle: Linux keyboards report no fn key.
    Shortcut defaultShortcut() const;
    // The user-defaults key of its setting: "shortcut." and the raw value.
    std::string defaultsKey() const;
    // The other slot.
    Slot other() const { return value_ == hold ? toggle : hold; }

    friend constexpr bool operator==(Slot, Slot) = default;

private:
    Case value_;
};

} // namespace Shortcuts

} // namespace tamsel
