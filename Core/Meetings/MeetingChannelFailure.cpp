#include "Core/Meetings/MeetingChannelFailure.h"

#include "Core/Meetings/MeetingRecordingStop.h"
#include "Core/Store/Store.h"

#include <mutex>

namespace tamsel {

MeetingChannelFailure::MeetingChannelFailure(MeetingRecorderState& state) : state_(state) {}

void MeetingChannelFailure::report(Segment::Channel channel, const std::string& reason,
                                   const platform::UUID& meetingID) {
    std::string message;
    {
        std::lock_guard lock(state_.mutex);
        MeetingRecording* recording = state_.current(meetingID);
        if (!recording) {
            return;
        }
        MeetingChannelCapture& capture = recording->channel(channel);
        capture.failed = true;
        capture.gapReason = MeetingChannelCapture::stoppedGap;
        message =
            (channel == Segment::Channel::you ? "Microphone stopped. " : "Call audio stopped. ") + reason;
        recording->meeting.captureError = message;
    }
    try {
        state_.store->setCaptureError(message, meetingID);
    } catch (...) {
        // The text stays on the recording and reaches the store with the saved counts.
    }
    std::lock_guard lock(state_.mutex);
    MeetingRecording* recording = state_.current(meetingID);
    if (!recording || recording->stopping) {
        return;
    }
    state_.captureWarning(channel, true, meetingID);
    // Without a channel left to record, the recording ends; a start under way applies this when it ends.
    if (!state_.starting && recording->you.failed &&
        (!recording->others.events || recording->others.failed)) {
        MeetingRecordingStop(state_).request();
    }
}

} // namespace tamsel
