// The recorder's live updates in the UI state, the meeting error, and the mic-only recording.
#include <chrono>
#include <utility>

#include <nlohmann/json.hpp>

#include "Core/Cloud/CloudSwitches.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Meetings/MeetingCoordinator.h"
#include "TamselVoice/State/Meetings/MeetingCoordinatorSupport.h"

namespace tamsel::app {
namespace {

// Translates the recorder's live updates into AppState changes. The entry point picks the
// variant's alternative, hands state changes to a method of their own, and passes the completion
// through the reloads or finishes it at once. One error field carries both timed messages and
// lasting capture statuses, which are told apart by their text, while errorTask_ holds the timed
// clearing. The settings observer is armed separately and leads to an attempt to add system audio
// to a mic-only recording. Work that follows a reload or an attach checks the active meeting
// again, because it can change in between.
bool isCaptureStatusText(const std::string& text) {
    for (const auto status : {MeetingCaptureStatus::micOnly, MeetingCaptureStatus::callAudioOnly,
                              MeetingCaptureStatus::noAudio}) {
        // The match is exact, so an error that merely contains a status text is not taken for one.
        if (MeetingCaptureStatus(status).rawValue() == text) {
            return true;
        }
    }
    return false;
}

const std::string& micOnlyText() {
    static const std::string text(MeetingCaptureStatus(MeetingCaptureStatus::micOnly).rawValue());
    return text;
}

// Remembers whether the last recording started with system audio; a default that cannot be written
// only costs the next launch its first guess.
void rememberSystemAudio(platform::UserDefaults& defaults, bool captured) {
    try {
        defaults.set(systemAudioCapturedKey, captured);
    } catch (...) {
    }
}

} // namespace

void MeetingCoordinator::applyMeetingError(const std::string& message, int seconds) {
    state_.meetingError.set(message);
    errorTask_ =
        MainQueueTimer::start(clock_, queue_, std::chrono::seconds(seconds), lifetime_, [this, message] {
            // The message may have been replaced since the timer started: if A was shown and B
            // stands there now, A's clearing leaves B alone.
            if (state_.meetingError.get() == message) {
                state_.meetingError.set(std::nullopt);
            }
        });
}

void MeetingCoordinator::clearCaptureStatus() {
    const std::optional<std::string>& error = state_.meetingError.get();
    // Only a capture status goes here; an ordinary error keeps its remaining time.
    if (error && isCaptureStatusText(*error)) {
        state_.meetingError.set(std::nullopt);
    }
}

void MeetingCoordinator::reloadPage(const platform::UUID& meetingID, Completion completion) {
    const auto& selected = state_.selectedMeeting.get();
    // Just the selected meeting has a page to reload. For another one the completion runs at once,
    // so callers can chain on this without checking the selection.
    if (selected && selected->meeting.id == meetingID) {
        state_.reloadSelectedMeeting(std::move(completion));
        return;
    }
    finishCompletion(completion);
}

// Drops what belongs to a running capture but leaves activeMeeting to the caller, since a meeting
// in processing stays active while an ended one is cleared.
void MeetingCoordinator::endActiveMeetingView() {
    clearCaptureStatus();
    disarmSettingsObserver();
    state_.meetingMicOnly.set(std::nullopt);
}

void MeetingCoordinator::handle(const MeetingLiveUpdate& update, Completion completion) {
    using Update = MeetingLiveUpdate;
    const auto reloadNotepad = [this](const platform::UUID& meetingID, Completion then) {
        state_.reloadNotepadMeeting(meetingID, std::move(then));
    };
    if (const auto* segment = std::get_if<Update::Segment>(&update.value)) {
        const platform::UUID meetingID = segment->segment.meetingID;
        // The cached speech is dropped before the refresh, which could otherwise still find the
        // entry from before this segment.
        state_.speechCache.erase(meetingID);
        state_.refreshHomeSpeech();
        reloadPage(meetingID, [reloadNotepad, meetingID, completion = std::move(completion)]() mutable {
            reloadNotepad(meetingID, std::move(completion));
        });
    } else if (const auto* changed = std::get_if<Update::State>(&update.value)) {
        handleMeetingState(*changed, std::move(completion));
    } else if (const auto* ended = std::get_if<Update::CaptureEnded>(&update.value)) {
        // During a start the meeting may not be active yet, and the check below would then drop
        // the update. Noting the id first keeps the early end on record.
        if (starting_) {
            endedDuringStart_.insert(ended->meetingID);
        }
        if (!isActive(ended->meetingID)) {
            finishCompletion(completion);
            return;
        }
        endActiveMeetingView();
        state_.applyActiveMeeting(std::nullopt);
        reloadNotepad(ended->meetingID, std::move(completion));
    } else if (const auto* warning = std::get_if<Update::CaptureWarning>(&update.value)) {
        if (isActive(warning->meetingID)) {
            // A capture status stays until replaced: a pending timed clearing must not remove it.
            errorTask_.reset();
            state_.meetingError.set(warning->status ? std::optional(std::string(warning->status->rawValue()))
                                                    : std::nullopt);
        }
        finishCompletion(completion);
    } else if (const auto* failed = std::get_if<Update::TranscriptionFailed>(&update.value)) {
        const platform::UUID meetingID = failed->meetingID;
        reloadNotepad(meetingID, [this, meetingID, message = failed->message,
                                  completion = std::move(completion)]() mutable {
            reloadPage(meetingID, [this, meetingID, message, completion = std::move(completion)] {
                const auto& selected = state_.selectedMeeting.get();
                // Tested after both reloads, because the user may have selected another meeting
                // meanwhile. The error is shown only if it concerns the active or the selected
                // meeting.
                if (isActive(meetingID) || (selected && selected->meeting.id == meetingID)) {
                    applyMeetingError(std::string(transcriptIncompletePrefix) + message, meetingErrorSeconds);
                }
                finishCompletion(completion);
            });
        });
    } else if (const auto* lost = std::get_if<Update::CallAudioLost>(&update.value)) {
        // A loss is shown only while recording, and its pending timer is dropped so that the text
        // stays. When the audio returns, the field is cleared only if it still holds exactly this
        // text, which leaves an unrelated error in place.
        if (lost->lost && isRecording()) {
            errorTask_.reset();
            state_.meetingError.set(micOnlyText());
        } else if (!lost->lost && state_.meetingError.get() == micOnlyText()) {
            state_.meetingError.set(std::nullopt);
        }
        finishCompletion(completion);
    } else if (const auto* level = std::get_if<Update::Level>(&update.value)) {
        state_.meetingLevel = level->decibels;
        finishCompletion(completion);
    } else {
        // Reached by whatever alternative was not matched above, so a new one added to the variant
        // lands here unless it gets its own branch. The attachable mark set below is what
        // leftSystemSettings requires before it tries to attach.
        rememberSystemAudio(defaults_, false);
        state_.applySystemAudio(false);
        state_.meetingMicOnly.set(AppState::MicOnly::attachable);
        finishCompletion(completion);
    }
}

void MeetingCoordinator::handleMeetingState(const MeetingLiveUpdate::State& update, Completion completion) {
    const platform::UUID meetingID = update.meetingID;
    switch (update.state.value()) {
    case Meeting::State::recording:
        rememberSystemAudio(defaults_, true);
        state_.applySystemAudio(true);
        state_.meetingMicOnly.set(std::nullopt);
        state_.reloadNotepadMeeting(meetingID, std::move(completion));
        return;
    case Meeting::State::processing:
        // Processing can be reported for a meeting that is not the active one; the view of the
        // active recording must not be ended for it.
        if (!isActive(meetingID)) {
            finishCompletion(completion);
            return;
        }
        endActiveMeetingView();
        state_.applyActiveMeetingState(Meeting::State::processing);
        state_.reloadNotepadMeeting(meetingID, std::move(completion));
        return;
    case Meeting::State::ready:
    case Meeting::State::failed:
        break;
    }
    const bool ready = update.state == Meeting::State::ready;
    reloadPage(meetingID, [this, meetingID, ready, completion = std::move(completion)]() mutable {
        // Read inside the callback, after the reload, and kept in a local because the active
        // meeting is cleared further down.
        const bool active = isActive(meetingID);
        if (active) {
            endActiveMeetingView();
        }
        // erase() returns 1 or 0, so this tests and forgets the id in one step: a second ready
        // update for the same meeting gets false and starts no notes.
        const bool recordedHere = capturedHere_.erase(meetingID) > 0;
        if (active) {
            state_.applyActiveMeeting(std::nullopt);
        }
        // Asked for after a failed meeting as well as a ready one, and only once the meeting is no
        // longer the active one.
        compressRecordings();
        // Only meetings recorded in this run get notes by themselves: not those resumed or retried.
        if (ready && recordedHere && CloudSwitches::isEnabled(CloudSwitches::notesKey, defaults_)) {
            enhancements().enhanceMeeting(meetingID, true);
        }
        state_.reloadNotepadMeeting(meetingID, std::move(completion));
    });
}

void MeetingCoordinator::armSettingsObserver() {
    // Arming again replaces the earlier observation, and without an activation source none is
    // left.
    disarmSettingsObserver();
    if (!activation_) {
        return;
    }
    settingsObserver_ = activation_->observe([this, alive = std::weak_ptr<int>(lifetime_)] {
        if (!alive.expired()) {
            // Goes through startTask instead of calling directly, because leftSystemSettings
            // resets the very observation this callback belongs to.
            startTask([this] { leftSystemSettings(); });
        }
    });
}

void MeetingCoordinator::disarmSettingsObserver() {
    settingsObserver_.reset();
}

void MeetingCoordinator::leftSystemSettings(Completion completion) {
    // One return from the settings is handled once.
    disarmSettingsObserver();
    const auto& active = state_.activeMeeting.get();
    if (state_.meetingMicOnly.get() != AppState::MicOnly::attachable || !active) {
        finishCompletion(completion);
        return;
    }
    // Copied, because active refers into the state and can change while the recorder is attaching.
    const platform::UUID meetingID = active->id;
    await([recorder = recorder_] { return recorder->attachSystemAudio(); },
          [this, meetingID, completion = std::move(completion)](Awaited<bool>& result) {
              bool attached = false;
              try {
                  attached = result.get();
              } catch (...) {
                  // Not attached: the recording stays mic-only.
              }
              const auto& now = state_.activeMeeting.get();
              // The recording may have ended, moved on to processing or given way to another while
              // waiting; the result then no longer applies.
              if (!now || now->id != meetingID || now->state != Meeting::State::recording) {
                  finishCompletion(completion);
                  return;
              }
              if (attached) {
                  state_.meetingMicOnly.set(std::nullopt);
              } else if (systemAudioPermitted_()) {
                  // Permission is there but attaching failed, so the state leaves attachable and a
                  // later return from the settings does not try again. Without permission it stays
                  // attachable.
                  state_.meetingMicOnly.set(AppState::MicOnly::untilNextCall);
              }
              finishCompletion(completion);
          });
}

} // namespace tamsel::app
