#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tamsel {

// The placeholder title of a meeting with no name yet, and the rule by which a
// generated title may replace it.
struct MeetingTitle {
    MeetingTitle() = delete;

    static constexpr std::string_view untitled = "Untitled call";

    // The title to store, or absent when `currentTitle` stays: a meeting attached to a
    // calendar event keeps the event's title, and only the exact placeholder is ever
    // replaced, by the proposal trimmed of white space, when that is neither empty nor
    // the current title.
    static std::optional<std::string> applying(const std::optional<std::string>& proposedTitle,
                                               std::string_view currentTitle,
                                               const std::optional<std::string>& calendarEventID);
};

} // namespace tamsel
