// Stopping a call's recording once the call has ended.
#include "TamselVoice/State/Meetings/MeetingHangup.h"

#include <chrono>
#include <optional>
#include <utility>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Meetings/MeetingCoordinatorSupport.h"

namespace tamsel::app {

MeetingHangup::MeetingHangup(AppState& state, std::shared_ptr<platform::Clock> clock,
                             platform::MainQueue& queue, std::function<platform::Date()> now, Stop stop)
    : state_(state), clock_(std::move(clock)), queue_(queue), now_(std::move(now)), stop_(std::move(stop)) {}

void MeetingHangup::begin(int graceMs) {
    // Whole seconds for the log only: 2500 ms reads as 2s, while the timer below waits the full
    // 2500 ms.
    logger_.notice("hang-up: stopping in {}s", graceMs / 1000);
    // A second call while a grace runs replaces its timer, so the wait starts over.
    grace_ = MainQueueTimer::start(clock_, queue_, std::chrono::milliseconds(graceMs), lifetime_,
                                   [this] { expired(); });
}

void MeetingHangup::callResumed() {
    if (grace_) {
        logger_.notice("hang-up: cancelled, call resumed");
        grace_.reset();
    }
}

void MeetingHangup::cancel() {
    grace_.reset();
}

void MeetingHangup::expired() {
    // From here an empty grace_ means that no grace runs, so a later callResumed does not log a
    // cancellation for a stop already on its way.
    grace_.reset();
    // The recording may have ended some other way during the grace.
    if (!isRecording(state_.activeMeeting.get())) {
        return;
    }
    logger_.notice("hang-up: stopped");
    const ActiveMeeting active = *state_.activeMeeting.get();
    const std::optional<NotepadContent> notepad = state_.notepad();
    // The notepad changes only if it shows the recording of this very meeting; the end it gets is
    // the time the grace ran out, not the time the call ended.
    if (notepad && notepad->recordingCase() && notepad->recordingCase()->meeting == active) {
        state_.applyNotepadEnded(EndedMeeting{active.id, active.title, active.startedAt, now_()});
    }
    startTask(queue_, lifetime_, [this] {
        stop_([this](const std::exception_ptr& error) {
            if (!error) {
                return;
            }
            logger_.error("hang-up stop failed: {} \u2014 retrying in 5 s",
                          platform::log::pub(describeError(error)));
            // Kept apart from grace_, which is all that cancel and callResumed reset; whether the
            // second try still applies is decided in retryStop.
            retry_ = MainQueueTimer::start(clock_, queue_, std::chrono::seconds(retrySeconds), lifetime_,
                                           [this] { retryStop(); });
        });
    });
}

void MeetingHangup::retryStop() {
    // The meeting can have been stopped in the seconds between the two tries.
    if (!isRecording(state_.activeMeeting.get())) {
        return;
    }
    // There is no third attempt: the user can still stop the meeting.
    stop_([this](const std::exception_ptr& error) {
        if (error) {
            logger_.error("hang-up stop failed again: {}", platform::log::pub(describeError(error)));
        }
    });
}

} // namespace tamsel::app
