/*
 * Decides whether a proposed title replaces the placeholder, refusing early when the current title
 * must stay.
 */
#include "Core/Model/MeetingTitle.h"

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Trimming.h"

namespace tamsel {

std::optional<std::string> MeetingTitle::applying(const std::optional<std::string>& proposedTitle,
                                                  std::string_view currentTitle,
                                                  const std::optional<std::string>& calendarEventID) {
    if (calendarEventID || currentTitle != untitled || !proposedTitle) {
        return std::nullopt;
    }
    std::string trimmed = platform::repairedUtf8(platform::trimmingWhitespace(*proposedTitle));
    // Tested after trimming, so a blank proposal or "Untitled call" with trailing spaces changes
    // nothing.
    if (trimmed.empty() || trimmed == currentTitle) {
        return std::nullopt;
    }
    return trimmed;
}

} // namespace tamsel
