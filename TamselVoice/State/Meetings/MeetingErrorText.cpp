// The meeting error line: timed failures and capture statuses.
#include "TamselVoice/State/Meetings/MeetingErrorText.h"

#include <chrono>
#include <utility>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {
namespace {

// The error line holds only a string, with no kind beside it, so a status is recognised by exact
// comparison with its raw value, the same text that hold writes.
bool isCaptureStatusText(const std::string& text) {
    for (const auto status : {MeetingCaptureStatus::micOnly, MeetingCaptureStatus::callAudioOnly,
                              MeetingCaptureStatus::noAudio}) {
        if (MeetingCaptureStatus(status).rawValue() == text) {
            return true;
        }
    }
    return false;
}

} // namespace

MeetingErrorText::MeetingErrorText(AppState& state, std::shared_ptr<platform::Clock> clock,
                                   platform::MainQueue& queue)
    : state_(state), clock_(std::move(clock)), queue_(queue) {}

void MeetingErrorText::show(const std::string& message, int seconds) {
    state_.meetingError.set(message);
    // Assigning drops the previous timer, so the latest message gets its full time: shown at 0 s
    // and again at 3 s with 5 seconds each, it goes at 8 s, not at 5 s.
    clearing_ =
        MainQueueTimer::start(clock_, queue_, std::chrono::seconds(seconds), lifetime_, [this, message] {
            // The line may carry another text by now, such as a status from hold, and that one has
            // to stay.
            if (state_.meetingError.get() == message) {
                state_.meetingError.set(std::nullopt);
            }
        });
}

void MeetingErrorText::hold(const std::optional<MeetingCaptureStatus>& status) {
    // The text comparison in the timer would not protect a status that reads the same as the timed
    // message, so the timer itself has to go.
    clearing_.reset();
    state_.meetingError.set(status ? std::optional(std::string(status->rawValue())) : std::nullopt);
}

void MeetingErrorText::dismiss() {
    if (state_.meetingError.get()) {
        state_.meetingError.set(std::nullopt);
    }
    clearing_.reset();
}

void MeetingErrorText::clearCaptureStatus() {
    const std::optional<std::string>& error = state_.meetingError.get();
    if (error && isCaptureStatusText(*error)) {
        state_.meetingError.set(std::nullopt);
    }
}

void MeetingErrorText::clearMicOnly() {
    // An empty error line compares unequal to the status text, so no separate check for a value is
    // needed.
    if (state_.meetingError.get() == MeetingCaptureStatus(MeetingCaptureStatus::micOnly).rawValue()) {
        state_.meetingError.set(std::nullopt);
    }
}

} // namespace tamsel::app
