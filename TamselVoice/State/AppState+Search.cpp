// The sidebar search, the raw-text switch of dictations, and the two chat panels with their citations.
#include <utility>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

void AppState::applySearchQuery(const std::string& query) {
    if (searchQuery.get() != query) {
        searchQuery.set(query);
    }
    listSelection.set(std::nullopt);
}

void AppState::showOriginal(bool /*show*/, const platform::UUID& /*dictationID*/) {}

void AppState::setChatOpen(bool /*open*/, bool /*compact*/) {}

void AppState::observeChat(const platform::UUID& /*meetingID*/, bool /*compact*/, std::stop_token /*stop*/,
                           Completion completion) {
    complete(std::move(completion));
}

void AppState::openChatCitation(const ChatCitation& /*citation*/, bool /*compact*/) {}

} // namespace tamsel::app
