/*
 * Derives the tray menu's labels and enabled state purely from the arguments, pairing each
 * shortened title with its full text.
 */
#include "TamselVoice/State/StatusItem/StatusMenu.h"

#include <algorithm>

#include "Platform/Text/Graphemes.h"

namespace tamsel::app::StatusMenu {

MeetingItem meetingItem(const std::optional<ActiveMeeting>& meeting) {
    if (isRecording(meeting)) {
        return {"Stop meeting", true};
    }
    // No meeting at all leaves the item enabled.
    return {"Start meeting", !meeting || meeting->state != Meeting::State::processing};
}

bool isRecording(const std::optional<ActiveMeeting>& meeting) {
    return meeting && meeting->state == Meeting::State::recording;
}

std::vector<RecentItem> recentItems(const std::vector<Dictation>& dictations) {
    std::vector<RecentItem> items;
    // Takes the front of the list without sorting, so the caller has to pass the newest first.
    const std::size_t count = std::min(dictations.size(), recentLimit);
    items.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        const std::string& text = dictations[index].text();
        items.push_back({recentTitle(text), text});
    }
    return items;
}

std::string recentTitle(std::string_view text) {
    std::string line(text);
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::size_t count = 0;
    std::size_t cut = std::string::npos;
    platform::visitGraphemes(line, [&](std::size_t begin, std::size_t /*end*/) {
        // The 61st cluster marks the cut at its first byte, so no character is split; a line of
        // exactly 60 never gets here and returns whole.
        if (count == titleLimit) {
            cut = begin;
            return false;
        }
        ++count;
        return true;
    });
    if (cut == std::string::npos) {
        return line;
    }
    line.resize(cut);
    return line + "…";
}

} // namespace tamsel::app::StatusMenu
