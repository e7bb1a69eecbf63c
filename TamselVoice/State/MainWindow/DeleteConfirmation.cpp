/*
 * Takes a delete request through three steps: pending() filters it, alert() words the question,
 * and confirm() runs the action once the user agrees. Events are turned away at each step, so none
 * reaches an action.
 */
#include "TamselVoice/State/MainWindow/DeleteConfirmation.h"

namespace tamsel::app {

std::optional<WindowSelection>
DeleteConfirmation::pending(const WindowSelection& request, bool settingsPresented,
                            const std::optional<ActiveMeeting>& activeMeeting) {
    if (settingsPresented || request.eventCase()) {
        return std::nullopt;
    }
    // Only the meeting being recorded is held back; other meetings can still be deleted meanwhile.
    if (activeMeeting && request.isMeeting(activeMeeting->id)) {
        return std::nullopt;
    }
    return request;
}

std::optional<DeleteConfirmation::Alert> DeleteConfirmation::alert(const WindowSelection& pending) {
    if (pending.dictationCase()) {
        return Alert{"Delete this dictation?", "Its words are removed from this computer."};
    }
    if (pending.meetingCase()) {
        return Alert{"Delete this meeting?", "The recording and transcript are removed from this computer."};
    }
    return std::nullopt;
}

void DeleteConfirmation::confirm(const WindowSelection& pending, const WindowActions& actions) {
    if (const auto* meeting = pending.meetingCase()) {
        // Either action may be unset; the confirmation then does nothing, as calling an empty
        // std::function would throw.
        if (actions.deleteMeeting) {
            actions.deleteMeeting(meeting->id);
        }
    } else if (const auto* dictation = pending.dictationCase()) {
        if (actions.deleteDictation) {
            actions.deleteDictation(dictation->id);
        }
    }
}

} // namespace tamsel::app
