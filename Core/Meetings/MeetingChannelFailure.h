#pragma once

#include "Core/Meetings/MeetingRecorderState.h"
#include "Core/Model/Segment.h"
#include "Platform/Foundation/UUID.h"

#include <string>

namespace tamsel {

// A channel of the recording that failed for good: it is marked failed, its text kept as the meeting's
// capture error and told, and the gap that fills it to the end given its reason. Without a channel
// left to record, the recording is stopped. It works on the recorder's recording under the recorder's
// lock, released while the store takes the text.
class MeetingChannelFailure {
public:
    explicit MeetingChannelFailure(MeetingRecorderState& state);

    // Does nothing once the meeting with this id is no longer the one being recorded.
    void report(Segment::Channel channel, const std::string& reason, const platform::UUID& meetingID);

private:
    MeetingRecorderState& state_;
};

} // namespace tamsel
