#include "Core/Meetings/MeetingChannelTimeline.h"

#include "Audio/Capture/AudioChunk.h"
#include "Audio/Capture/CaptureStreamError.h"

namespace tamsel {
namespace {

// Frames from `origin` to `time` on one host clock, negative for a time before the origin: a shared
// source may have begun its capture before the recording did. Throws invalidClock only for a distance
// beyond the timeline's range.
std::int64_t framesFromOrigin(std::uint64_t time, std::uint64_t origin) {
    if (time >= origin) {
        return AudioChunk::framePosition(time, origin);
    }
    return -AudioChunk::framePosition(origin, time);
}

} // namespace

MeetingChannelTimeline::MeetingChannelTimeline(std::uint64_t t0, std::uint64_t continuousOrigin)
    : t0_(t0), continuousOrigin_(continuousOrigin) {}

std::int64_t MeetingChannelTimeline::advance(std::int64_t position, std::int64_t frames) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(position, frames, &sum)) {
        throw CaptureStreamError::invalidClock();
    }
    return sum;
}

bool MeetingChannelTimeline::isLate(const AudioChunk& chunk) const {
    return chunk.captureRun && run_ && chunk.captureRun->id < run_->id;
}

std::int64_t MeetingChannelTimeline::place(const AudioChunk& chunk, std::int64_t written) {
    if (const auto& run = chunk.captureRun) {
        if (run->frameOffset < 0) {
            throw CaptureStreamError::invalidClock();
        }
        if (!run_ || run_->id != run->id) {
            // A new capture run starts where its first frame lies on the timeline, which may be before
            // the recording's start.
            run_ = Run{run->id, framesFromOrigin(run->continuousHostTime, continuousOrigin_)};
        }
        return advance(run->frameOffset, run_->anchor);
    }
    // Until something is written, each chunk is placed by its own time, since those before the start
    // are dropped.
    if (!run_ || written == 0) {
        run_ = Run{0, framesFromOrigin(chunk.hostTime, t0_)};
    }
    return written != 0 ? written : run_->anchor;
}

} // namespace tamsel
