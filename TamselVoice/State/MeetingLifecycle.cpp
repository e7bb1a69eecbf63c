/*
 * Boils the stored snapshot, the notes run in memory and the active recording down to one status,
 * then words that status and offers its action. derive() settles the recording and transcript
 * questions first and looks at notes only once the stored state is ready; the helpers above it
 * translate a run, a stored phase or a stored failure into a case. message(), action() and
 * actionTitle() depend on the resulting value alone, so a new case has to be considered in all
 * three.
 */
#include "TamselVoice/State/MeetingLifecycle.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "Core/Meetings/RecordingFailureText.h"

namespace tamsel::app {
namespace {

using StatusCase = MeetingLifecycle::Case;

// Notes being written: "updating" when there are enhanced notes to replace.
MeetingLifecycle notesInProgress(bool hasEnhancedNotes) {
    // Shared by a run that is generating and a stored pending phase, so both read the same to the
    // user.
    return MeetingLifecycle(hasEnhancedNotes ? StatusCase::updating : StatusCase::writing);
}

// Only generating depends on whether enhanced notes exist; the other steps map one to one.
MeetingLifecycle lifecycleOfOperation(EnhancementOperation operation, bool hasEnhancedNotes) {
    switch (operation) {
    case EnhancementOperation::preparing:
        return MeetingLifecycle(StatusCase::preparing);
    case EnhancementOperation::generating:
        return notesInProgress(hasEnhancedNotes);
    case EnhancementOperation::saving:
        return MeetingLifecycle(StatusCase::saving);
    case EnhancementOperation::preparationFailed:
        return MeetingLifecycle(StatusCase::preparationFailed);
    case EnhancementOperation::saveFailed:
        // Leaves the switch so that the return below serves this case and the function has a value
        // on every path.
        break;
    }
    return MeetingLifecycle(StatusCase::saveFailed);
}

// The two reasons that need their own wording are picked out by type; all others share the last
// branch, so a reason type added later compiles and reads as generationFailed until it gets a
// branch.
MeetingLifecycle lifecycleOfFailure(const MeetingNotes::EnhancementFailure& failure) {
    return std::visit(
        [](const auto& reason) {
            using Reason = std::decay_t<decltype(reason)>;
            if constexpr (std::is_same_v<Reason, MeetingNotes::EnhancementFailure::OutlineChanged>) {
                return MeetingLifecycle(StatusCase::outlineChanged);
            } else if constexpr (std::is_same_v<Reason, MeetingNotes::EnhancementFailure::TooLong>) {
                return MeetingLifecycle(StatusCase::tooLong);
            } else {
                // Whatever the service said: the status shows a fixed message.
                return MeetingLifecycle(StatusCase::generationFailed);
            }
        },
        failure.value());
}

// Used when no run is held in memory, so the stored phase is all there is to go by. The visitor
// takes the whole snapshot because the pending phase also needs hasEnhancedNotes.
MeetingLifecycle lifecycleOfPhase(const MeetingLifecycleSnapshot& snapshot) {
    using Snapshot = MeetingLifecycleSnapshot;
    return std::visit(
        [&snapshot](const auto& phase) {
            using Phase = std::decay_t<decltype(phase)>;
            if constexpr (std::is_same_v<Phase, Snapshot::Failed>) {
                return lifecycleOfFailure(phase.failure);
            } else if constexpr (std::is_same_v<Phase, Snapshot::None>) {
                return MeetingLifecycle(StatusCase::generate);
            } else if constexpr (std::is_same_v<Phase, Snapshot::Pending>) {
                return notesInProgress(snapshot.hasEnhancedNotes);
            } else if constexpr (std::is_same_v<Phase, Snapshot::Current>) {
                return MeetingLifecycle(StatusCase::ready);
            } else {
                // The remaining phase reads the same as a failure caused by a changed outline, so
                // both offer a refresh. A phase type added later would land here too.
                return MeetingLifecycle(StatusCase::outlineChanged);
            }
        },
        snapshot.enhancement);
}

} // namespace

MeetingLifecycle MeetingLifecycle::recording(bool automatic) {
    MeetingLifecycle lifecycle(Case::recording);
    lifecycle.automatic_ = automatic;
    return lifecycle;
}

MeetingLifecycle MeetingLifecycle::transcriptIncomplete(std::string reason) {
    MeetingLifecycle lifecycle(Case::transcriptIncomplete);
    lifecycle.reason_ = std::move(reason);
    return lifecycle;
}

// The order of the checks is the rule: each later step may assume that the earlier ones didn't
// apply. For example, a ready snapshot with a run that is generating and no enhanced notes gives
// writing; without the run, the stored phase decides.
MeetingLifecycle MeetingLifecycle::derive(const platform::UUID& meetingID,
                                          const MeetingLifecycleSnapshot& snapshot,
                                          std::optional<EnhancementOperation> operation,
                                          const std::optional<ActiveMeeting>& active, bool automatic,
                                          const std::optional<platform::UUID>& unclosed) {
    // Comes before the active meeting, which may itself still say recording; otherwise the failed
    // Stop would be hidden behind an ordinary recording status. An empty `unclosed` equals no id,
    // so this step is then skipped.
    if (unclosed == meetingID && snapshot.state == Meeting::State::recording) {
        return MeetingLifecycle(Case::notClosed);
    }
    // The active meeting outranks the snapshot, so the status is recording even if the stored
    // state says something else.
    if (active && active->id == meetingID && active->state == Meeting::State::recording) {
        return recording(automatic);
    }
    // A snapshot still in recording at this point has no active recording behind it, so it is
    // treated like processing: the transcript is being finished or has stopped with an error.
    switch (snapshot.state.value()) {
    case Meeting::State::recording:
    case Meeting::State::processing:
        // The empty error text counts too: transcription stopped, whatever it said.
        if (snapshot.transcriptionError) {
            return transcriptIncomplete(*snapshot.transcriptionError);
        }
        return MeetingLifecycle(Case::finishingTranscript);
    case Meeting::State::failed:
        return MeetingLifecycle(Case::captureFailed);
    case Meeting::State::ready:
        break;
    }
    // The run in memory hides the stored phase, so a retry after a stored failure shows its
    // progress and not the old error.
    if (operation) {
        return lifecycleOfOperation(*operation, snapshot.hasEnhancedNotes);
    }
    return lifecycleOfPhase(snapshot);
}

// The switch has no default and `generate` leaves it for the final return, so there is a text on
// every path.
std::string MeetingLifecycle::message() const {
    switch (case_) {
    case Case::recording:
        return automatic_ ? "Notes are written when the call ends."
                          : "You can generate notes after the call.";
    case Case::notClosed:
        return std::string("Recording stopped. ") + RecordingFailureText::endNotStored;
    case Case::transcriptIncomplete:
        // The stored reason is shown to the user word for word, after the assurance that the audio
        // is kept.
        return "Audio saved. Transcript incomplete. " + reason_;
    case Case::finishingTranscript:
        return "Finishing transcript\u2026";
    case Case::captureFailed:
        return "Recording couldn't start.";
    case Case::preparing:
        return "Preparing notes\u2026";
    case Case::writing:
        return "Writing notes\u2026";
    case Case::updating:
        return "Updating notes\u2026";
    case Case::saving:
        return "Saving notes\u2026";
    case Case::preparationFailed:
        return "Couldn't prepare notes.";
    case Case::saveFailed:
        return "Couldn't save the updated notes.";
    case Case::outlineChanged:
        return "Your outline changed.";
    case Case::generationFailed:
        return "Couldn't write notes.";
    case Case::tooLong:
        return "This meeting is too long to enhance. Your notes and transcript are saved.";
    case Case::ready:
        return "Notes ready";
    case Case::generate:
        break;
    }
    return "Ready to write notes.";
}

// The default covers work still under way, which needs nothing from the user, and captureFailed
// and tooLong, for which no action is offered.
std::optional<MeetingLifecycle::Action> MeetingLifecycle::action() const {
    switch (case_) {
    case Case::notClosed:
        return Action::stopAgain;
    case Case::transcriptIncomplete:
        return Action::retryTranscript;
    case Case::preparationFailed:
    // Both failures lead to the same action, though actionTitle() words their buttons differently.
    case Case::generationFailed:
        return Action::retryNotes;
    case Case::saveFailed:
        return Action::retrySaving;
    case Case::outlineChanged:
        return Action::refresh;
    case Case::ready:
        return Action::viewNotes;
    case Case::generate:
        return Action::generate;
    default:
        return std::nullopt;
    }
}

// Has to list the same cases as action(), or a status would get a button without a title or a
// title without an action. The views point at string literals, so they stay valid after this
// object is gone.
std::optional<std::string_view> MeetingLifecycle::actionTitle() const {
    switch (case_) {
    case Case::notClosed:
        return "Stop again";
    case Case::transcriptIncomplete:
        return "Retry transcript";
    case Case::preparationFailed:
        return "Try again";
    case Case::generationFailed:
        return "Retry notes";
    case Case::saveFailed:
        return "Retry saving";
    case Case::outlineChanged:
        return "Refresh notes";
    case Case::ready:
        return "View notes";
    case Case::generate:
        return "Generate notes";
    default:
        return std::nullopt;
    }
}

} // namespace tamsel::app
