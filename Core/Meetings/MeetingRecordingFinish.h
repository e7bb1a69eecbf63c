#pragma once

#include <exception>
#include <mutex>

#include "Core/Meetings/MeetingRecorderState.h"
#include "Core/Meetings/MeetingRecording.h"
#include "Core/Meetings/MeetingSystemAudioAttach.h"
#include "Core/Meetings/MeetingUnstoredClose.h"
#include "Core/Model/MeetingLiveUpdate.h"
#include "Core/Model/Segment.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Foundation/UUID.h"

#include <memory>

namespace tamsel {

// The end of a recording that a stop asked for: it waits for a running attach, ends the sources and
// their loops, fills failed channels with silence up to the recording's end, closes both files, stores
// the saved counts (keeping them for another try when the store refuses them for now), publishes the
// end and wakes the transcriber. It works on the recorder's
// recording under the recorder's lock.
class MeetingRecordingFinish {
public:
    explicit MeetingRecordingFinish(MeetingRecorderState& state);

    // Throws the first error of the finishing, after storing it as the meeting's transcription error.
    void run();

private:
    using Channel = Segment::Channel;
    using SystemAudio = MeetingRecorderState::SystemAudio;
    using TaskHandle = std::shared_ptr<platform::Task>;

    // A failed channel is made as long as the recording, so both files end on the same frame. With the
    // lock held; released while the store records a gap.
    void padFailedChannels(std::unique_lock<std::mutex>& lock, const platform::UUID& meetingID);
    // Keeps the first error of the finishing.
    void remember(std::exception_ptr failure);

    MeetingRecorderState& state_;
    std::exception_ptr error_;
};

} // namespace tamsel
