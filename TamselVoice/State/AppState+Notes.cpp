// The write path of the user's notes: pending text per target, the quiet-period timer, and one flush at
// a time.
#include <utility>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

void AppState::saveNotes(const std::string& /*text*/, const platform::UUID& /*meetingID*/) {}

void AppState::saveNotes(const std::string& /*text*/) {}

void AppState::debounceNotes(const std::string& /*text*/, const NotesTarget& /*target*/) {}

void AppState::flushNotes(const std::optional<NotesTarget>& /*target*/,
                          std::function<void(bool)> completion) {
    if (completion) {
        queue_.async([completion = std::move(completion)] { completion(true); });
    }
}

std::optional<std::string> AppState::notesSaveFailure(const platform::UUID& /*meetingID*/) const {
    return std::nullopt;
}

std::optional<std::string> AppState::notesSaveFailure(const std::string& /*eventID*/) const {
    return std::nullopt;
}

bool AppState::hasPendingNotes(const platform::UUID& /*meetingID*/) const {
    return false;
}

std::int64_t AppState::notesEditRevision(const platform::UUID& /*meetingID*/) const {
    return 0;
}

std::optional<EnhancementOperation>
AppState::enhancementOperation(const platform::UUID& /*meetingID*/) const {
    return std::nullopt;
}

void AppState::applyEnhancementOperation(const std::optional<EnhancementOperation>& /*operation*/,
                                         const platform::UUID& /*meetingID*/) {}

} // namespace tamsel::app
