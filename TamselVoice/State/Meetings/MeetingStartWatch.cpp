// What happens while a recording's start is under way.
#include "TamselVoice/State/Meetings/MeetingStartWatch.h"

#include <utility>

namespace tamsel::app {

void MeetingStartWatch::begin() {
    starting_ = true;
    cancelled_ = false;
    endedDuringStart_.clear();
}

void MeetingStartWatch::failed() {
    starting_ = false;
    callEnded_ = false;
}

// The end of a capture can be noted before the recorder's start has returned the id, so ended ids
// are collected and compared here. On true, a call end seen meanwhile stays set for takeCallEnded.
bool MeetingStartWatch::stands(const platform::UUID& meetingID) {
    starting_ = false;
    if (cancelled_ || endedDuringStart_.contains(meetingID)) {
        callEnded_ = false;
        return false;
    }
    return true;
}

bool MeetingStartWatch::takeCallEnded() {
    // Reads and clears in one step, so a second call gives false.
    return std::exchange(callEnded_, false);
}

void MeetingStartWatch::cancel() {
    if (starting_) {
        cancelled_ = true;
    }
}

void MeetingStartWatch::captureEnded(const platform::UUID& meetingID) {
    // Outside a start nothing would look at the id.
    if (starting_) {
        endedDuringStart_.insert(meetingID);
    }
}

bool MeetingStartWatch::deferCallEnd() {
    if (!starting_) {
        return false;
    }
    callEnded_ = true;
    return true;
}

} // namespace tamsel::app
