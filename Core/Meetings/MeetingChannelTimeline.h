#pragma once

#include <cstdint>
#include <optional>

namespace tamsel {

struct AudioChunk;

// Places one channel's chunks on the meeting's timeline, counted in frames from the recording's start.
// A chunk of a capture run is placed by the run's host time and its offset in the run; a chunk without
// a run only places the start of the file, after which the rest follow on.
class MeetingChannelTimeline {
public:
    MeetingChannelTimeline() = default;
    // `t0` is the absolute host time at the start, `continuousOrigin` the continuous one.
    MeetingChannelTimeline(std::uint64_t t0, std::uint64_t continuousOrigin);

    // Whether the chunk belongs to an earlier run than the one being written: too late to place.
    bool isLate(const AudioChunk& chunk) const;
    // The timeline frame of the chunk's first sample, given the frames already in the file. Throws
    // CaptureStreamError::invalidClock for a position beyond the timeline's range.
    std::int64_t place(const AudioChunk& chunk, std::int64_t written);
    // `position` moved on by `frames`; throws invalidClock on overflow.
    static std::int64_t advance(std::int64_t position, std::int64_t frames);

private:
    // The current capture run and the timeline frame at which it starts.
    struct Run {
        std::uint64_t id = 0;
        std::int64_t anchor = 0;
    };

    std::uint64_t t0_ = 0;
    std::uint64_t continuousOrigin_ = 0;
    std::optional<Run> run_;
};

} // namespace tamsel
