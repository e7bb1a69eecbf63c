#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "Audio/Capture/AudioEvent.h"
#include "Audio/Files/WavWriter.h"
#include "Core/Meetings/MeetingChannelCapture.h"
#include "Core/Meetings/MeetingRecorderState.h"
#include "Core/Meetings/MeetingRecording.h"
#include "Core/Model/MeetingLiveUpdate.h"
#include "Core/Model/Segment.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

// The loop of one channel of a recording: it writes the channel's audio to its WAV file, fills gaps with
// silence after the store has them, and passes on the capture's warnings and its end. It works on the
// recorder's recording under the recorder's lock, released while the store records a gap.
class MeetingChannelWriter {
public:
    using Channel = Segment::Channel;

    MeetingChannelWriter(MeetingRecorderState& state, Channel channel, std::stop_token stop);

    // Starts the channel's writer on a task of its own; with the lock held.
    static std::shared_ptr<platform::Task> start(MeetingRecorderState& state, Channel channel);

    // Returns when the channel's stream ends, the recording is gone, a write fails or the task stops.
    void run();

private:
    // Handles one chunk with the lock held (released while the store records a gap); the number of
    // times the transcriber is to be woken.
    int writeChunk(std::unique_lock<std::mutex>& lock, const AudioChunk& chunk);
    void recordGap(std::unique_lock<std::mutex>& lock, std::int64_t from, std::int64_t through,
                   const std::string& reason);
    // Keeps the failure for the stop, tells the live streams and asks for the stop; the log gets the
    // error's own words, the user plain ones.
    void writeFailed(const std::exception_ptr& error);

    MeetingRecorderState& state_;
    const Channel channel_;
    const std::stop_token stop_;
    // What the loop keeps of its recording for its whole life.
    platform::UUID meetingID_;
    std::shared_ptr<AudioEventStream> events_;
    std::shared_ptr<WavWriter> writer_;
};

} // namespace tamsel
