#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Accessibility/RunningApplication.h"

namespace tamsel {

// What sort of place a dictation lands in, by its application and web site; the raw value is its name.
class DestinationCategory {
public:
    enum class Case { chat, code, terminal, other };
    using enum Case;

    constexpr DestinationCategory(Case value) : value_(value) {}

    static std::optional<DestinationCategory> fromRawValue(std::string_view rawValue);
    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;

    friend constexpr bool operator==(DestinationCategory, DestinationCategory) = default;

private:
    Case value_;
};

// The place a dictation will be typed into, as it stood when listening began.
struct Destination {
    // What has keyboard focus.
    enum class Focus {
        textField,   // a text element with a readable selection
        noTextField, // nothing editable
        unknown,
    };

    Destination() = default;
    // Every field but the window text, which comes later.
    Destination(std::optional<std::string> applicationID, std::optional<std::string> host,
                std::optional<std::string> textBefore, bool selection, bool retainPeriod, Focus focused);

    // The frontmost application's identifier: its bundle identifier, on Linux its application id.
    std::optional<std::string> bundleID;
    // The host of the page in the focused browser window, only for known browsers.
    std::optional<std::string> domain;
    // Up to 200 characters before the cursor; empty at the start of the field; nullopt when unreadable.
    std::optional<std::string> textBeforeCursor;
    bool hasSelection = false;
    // The text around the cursor says a final period belongs there.
    bool retainFinalPeriod = true;
    Focus focus = Focus::unknown;
    // Nearby text of the focused window for the cleanup request, filled in later.
    std::optional<std::string> windowText;
    // The frontmost application as it was read, with its window where the desktop tells, so that
    // delivery can tell whether it is still there.
    std::optional<platform::RunningApplication> application;

    // The web site's category when it has one, else the application's.
    DestinationCategory category() const;

    friend bool operator==(const Destination&, const Destination&) = default;
};

// "textField", "noTextField" or "unknown".
std::string_view focusName(Destination::Focus focus);

// The host without one leading "www.".
std::string_view withoutLeadingWWW(std::string_view host);

} // namespace tamsel
