// The recorder's live updates in the UI state.
#include "TamselVoice/State/Meetings/MeetingLiveRelay.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Concurrency/OneShot.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Meetings/MeetingCoordinatorSupport.h"
#include "TamselVoice/State/Meetings/MeetingErrorText.h"
#include "TamselVoice/State/Meetings/MeetingStartWatch.h"
#include "TamselVoice/State/Meetings/MeetingSystemAudioAttach.h"

namespace tamsel::app {
namespace {

// Remembers whether the last recording started with system audio; a default that cannot be written
// only costs the next launch its first guess.
void rememberSystemAudio(platform::UserDefaults& defaults, bool captured) {
    try {
        defaults.set(systemAudioCapturedKey, captured);
    } catch (...) {
    }
}

} // namespace

MeetingLiveRelay::MeetingLiveRelay(AppState& state, MeetingStartWatch& start, MeetingErrorText& errors,
                                   MeetingSystemAudioAttach& systemAudio, platform::UserDefaults& defaults,
                                   platform::MainQueue& queue, Finished finished)
    : state_(state), start_(start), errors_(errors), systemAudio_(systemAudio), defaults_(defaults),
      queue_(queue), finished_(std::move(finished)) {}

// Cancelling ends the loop's waits through its stop token; a block already on the main queue is
// held back by the lifetime_ check instead.
MeetingLiveRelay::~MeetingLiveRelay() {
    if (loop_) {
        loop_->cancel();
    }
}

void MeetingLiveRelay::start(RecorderService& recorder) {
    auto live = std::make_shared<MeetingRecorder::LiveStream>(recorder.live());
    // The loop waits for updates in its own task and passes each to the main queue, where the
    // state is touched. It captures the queue by reference so that it need not go through `this`,
    // which is used only after the lifetime check.
    loop_ = platform::Task::start(
        [live, &queue = queue_, alive = std::weak_ptr<int>(lifetime_), this](std::stop_token stop) {
            while (std::optional<MeetingLiveUpdate> update = live->next(stop)) {
                // The next update is taken only once this one is handled, awaits included.
                auto handled = std::make_shared<platform::OneShot<bool>>();
                queue.async([alive, this, handled, update = std::move(*update)] {
                    if (alive.expired()) {
                        // Delivered even though nothing was handled, as the loop would otherwise
                        // go on waiting for this update.
                        handled->deliver(true);
                        return;
                    }
                    handle(update, [handled] { handled->deliver(true); });
                });
                // Both paths of the block deliver true, so anything else means the wait ended
                // without an answer, and the loop ends too.
                if (!handled->wait(stop)) {
                    return;
                }
            }
        });
}

bool MeetingLiveRelay::isActive(const platform::UUID& meetingID) const {
    const auto& active = state_.activeMeeting.get();
    return active && active->id == meetingID;
}

// Reloads the open page only if it shows this meeting; otherwise the completion runs right away,
// so callers can chain on it in both cases.
void MeetingLiveRelay::reloadPage(const platform::UUID& meetingID, Completion completion) {
    const auto& selected = state_.selectedMeeting.get();
    if (selected && selected->meeting.id == meetingID) {
        state_.reloadSelectedMeeting(std::move(completion));
        return;
    }
    finishCompletion(completion);
}

// Takes down what belongs to a running capture. A timed failure on the error line stays, because
// only capture-status texts are cleared.
void MeetingLiveRelay::endActiveMeetingView() {
    errors_.clearCaptureStatus();
    systemAudio_.disarm();
    state_.meetingMicOnly.set(std::nullopt);
}

// Each branch has to see that the completion runs, directly or at the end of its reloads: the loop
// in start takes no further update until then.
void MeetingLiveRelay::handle(const MeetingLiveUpdate& update, Completion completion) {
    using Update = MeetingLiveUpdate;
    const auto reloadNotepad = [this](const platform::UUID& meetingID, Completion then) {
        state_.reloadNotepadMeeting(meetingID, std::move(then));
    };
    if (const auto* segment = std::get_if<Update::Segment>(&update.value)) {
        const platform::UUID meetingID = segment->segment.meetingID;
        // The new segment makes the meeting's cached speech stale, so the entry goes before the
        // home speech is refreshed.
        state_.speechCache.erase(meetingID);
        state_.refreshHomeSpeech();
        reloadPage(meetingID, [reloadNotepad, meetingID, completion = std::move(completion)]() mutable {
            reloadNotepad(meetingID, std::move(completion));
        });
    } else if (const auto* changed = std::get_if<Update::State>(&update.value)) {
        handleMeetingState(*changed, std::move(completion));
    } else if (const auto* ended = std::get_if<Update::CaptureEnded>(&update.value)) {
        // Told before the check below, so the start watch also hears of a capture whose meeting is
        // not the active one.
        start_.captureEnded(ended->meetingID);
        if (!isActive(ended->meetingID)) {
            finishCompletion(completion);
            return;
        }
        endActiveMeetingView();
        state_.applyActiveMeeting(std::nullopt);
        reloadNotepad(ended->meetingID, std::move(completion));
    } else if (const auto* warning = std::get_if<Update::CaptureWarning>(&update.value)) {
        if (isActive(warning->meetingID)) {
            errors_.hold(warning->status);
        }
        finishCompletion(completion);
    } else if (const auto* failed = std::get_if<Update::TranscriptionFailed>(&update.value)) {
        // Copied out, because the update belongs to the queued block and may be gone when the
        // reloads come back.
        const platform::UUID meetingID = failed->meetingID;
        reloadNotepad(meetingID, [this, meetingID, message = failed->message,
                                  completion = std::move(completion)]() mutable {
            reloadPage(meetingID, [this, meetingID, message, completion = std::move(completion)] {
                // Looked up after both reloads, since the user can have opened another meeting
                // meanwhile. The failure appears only if its meeting is active or on the open page
                // by then.
                const auto& selected = state_.selectedMeeting.get();
                if (isActive(meetingID) || (selected && selected->meeting.id == meetingID)) {
                    errors_.show(std::string(transcriptIncompletePrefix) + message,
                                 MeetingErrorText::failureSeconds);
                }
                finishCompletion(completion);
            });
        });
    } else if (const auto* unstored = std::get_if<Update::EndNotStored>(&update.value)) {
        if (isActive(unstored->meetingID)) {
            markUnclosed(unstored->meetingID);
        }
        finishCompletion(completion);
    } else if (const auto* lost = std::get_if<Update::CallAudioLost>(&update.value)) {
        // Losing the call audio matters only while a meeting records. Its return removes just the
        // "Mic only" text, so a failure or "No audio" stays on the line.
        if (lost->lost && isRecording(state_.activeMeeting.get())) {
            errors_.hold(MeetingCaptureStatus::micOnly);
        } else if (!lost->lost) {
            errors_.clearMicOnly();
        }
        finishCompletion(completion);
    } else if (const auto* level = std::get_if<Update::Level>(&update.value)) {
        state_.meetingLevel = level->decibels;
        finishCompletion(completion);
    } else {
        // The one kind of update left: the recording goes on without system audio. The stored
        // default makes the next launch assume the same, and attachable marks the microphone-only
        // state as one that can still change.
        rememberSystemAudio(defaults_, false);
        state_.applySystemAudio(false);
        state_.meetingMicOnly.set(AppState::MicOnly::attachable);
        finishCompletion(completion);
    }
}

void MeetingLiveRelay::markUnclosed(const platform::UUID& meetingID) {
    // A Stop pressed again, and the recorder's own tries meanwhile, add nothing until the end is stored.
    if (state_.unclosedMeeting.get() != meetingID) {
        logger_.error("meeting {} stopped but not closed: no room on the disk for its end; the end is stored "
                      "once there is room",
                      platform::log::pub(meetingID.uuidString()));
    }
    state_.unclosedMeeting.set(meetingID);
}

void MeetingLiveRelay::handleMeetingState(const MeetingLiveUpdate::State& update, Completion completion) {
    const platform::UUID meetingID = update.meetingID;
    // A state other than recording shows that the meeting's end got stored. Updates for other
    // meetings leave the mark alone.
    if (update.state != Meeting::State::recording && state_.unclosedMeeting.get() == meetingID) {
        // Closed at last.
        state_.unclosedMeeting.set(std::nullopt);
    }
    switch (update.state.value()) {
    case Meeting::State::recording:
        // Counterpart of the last branch in handle: system audio is noted as captured, for now and
        // for the next launch, and the microphone-only mark goes.
        rememberSystemAudio(defaults_, true);
        state_.applySystemAudio(true);
        state_.meetingMicOnly.set(std::nullopt);
        state_.reloadNotepadMeeting(meetingID, std::move(completion));
        return;
    case Meeting::State::processing:
        // Only the active meeting has a capture view to take down; for another one there is
        // nothing to do.
        if (!isActive(meetingID)) {
            finishCompletion(completion);
            return;
        }
        endActiveMeetingView();
        // The meeting stays active while its transcript is finished; it is let go only at ready or
        // failed.
        state_.applyActiveMeetingState(Meeting::State::processing);
        state_.reloadNotepadMeeting(meetingID, std::move(completion));
        return;
    case Meeting::State::ready:
    case Meeting::State::failed:
        break;
    }
    const bool ready = update.state == Meeting::State::ready;
    // The page is reloaded while the meeting still counts as active, and isActive is asked
    // afterwards, because another meeting can have become active during the reload.
    reloadPage(meetingID, [this, meetingID, ready, completion = std::move(completion)]() mutable {
        if (isActive(meetingID)) {
            endActiveMeetingView();
            state_.applyActiveMeeting(std::nullopt);
        }
        // Called for inactive meetings as well, and before the notepad reload; a failed meeting
        // arrives with ready false.
        finished_(meetingID, ready);
        state_.reloadNotepadMeeting(meetingID, std::move(completion));
    });
}

} // namespace tamsel::app
