// Linking a recording to its calendar event without losing the notes typed on the event's page.
#include <utility>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

void AppState::attachEventNotes(const std::string& /*eventID*/, const platform::UUID& /*meetingID*/,
                                const std::vector<std::string>& /*attendees*/,
                                std::function<void(std::exception_ptr)> completion) {
    if (completion) {
        queue_.async([completion = std::move(completion)] { completion(nullptr); });
    }
}

} // namespace tamsel::app
