#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Audio/Capture/HostTimebase.h"

namespace tamsel {

// Mono 16 kHz samples from a capture source, stamped with the host time of their first sample and
// their place in a capture run. A chunk with no samples and a positive missingFrames is a loss record:
// that many 16 kHz frames are missing at its position, and nothing is filled in for them.
struct AudioChunk {
    // A stretch of capture in which the source's frames follow each other without a gap, so a frame's
    // time follows from the run's start and the frames before it.
    struct CaptureRun {
        std::uint64_t id = 0;                 // unique within the process
        std::uint64_t continuousHostTime = 0; // continuous-clock time of the run's first frame
        std::int64_t frameOffset = 0;         // 16 kHz frames from the run's first frame to this chunk

        // The 16 kHz frame index of the chunk's first sample on a timeline that starts at `since`
        // (a continuous-clock reading). Throws CaptureStreamError::invalidClock.
        std::int64_t frame(std::uint64_t since, HostTimebase timebase = HostTimebase::host()) const;

        bool operator==(const CaptureRun&) const = default;
    };

    static constexpr double sampleRate = 16000.0;
    // The same rate as a whole number, for frame and host-tick arithmetic.
    static constexpr std::uint64_t wholeSampleRate = 16000;
    // The largest frame position, and the largest frame count a channel's WAV file accepts
    // (about 37 hours at 16 kHz).
    static constexpr std::int64_t maximumFramePosition = 0x7FFFFFED;

    std::vector<float> samples;
    std::uint64_t hostTime = 0; // host-clock time of the first sample (or of the missing stretch)
    std::optional<CaptureRun> captureRun;
    std::int64_t missingFrames = 0;       // 16 kHz frames missing right before `samples`
    std::int64_t droppedSourceFrames = 0; // source-rate frames lost in the same loss

    bool operator==(const AudioChunk&) const = default;

    // v × m ÷ d rounded down, through a 128-bit product; nullopt when d is 0 or the quotient does not
    // fit in 64 bits.
    static std::optional<std::uint64_t> scale(std::uint64_t v, std::uint64_t m, std::uint64_t d);

    // 16 kHz frames from `since` to `hostTime`, two readings of one host clock. Throws invalidClock for a
    // negative interval, an unusable timebase, or a result beyond maximumFramePosition.
    static std::int64_t framePosition(std::uint64_t hostTime, std::uint64_t since,
                                      HostTimebase timebase = HostTimebase::host());

    // The host ticks that `frames` frames at `sampleRate` Hz last. Throws invalidClock when it cannot be
    // computed (a rate of 0 included).
    static std::uint64_t hostTicks(std::uint64_t frames, std::uint64_t sampleRate,
                                   HostTimebase timebase = HostTimebase::host());
};

} // namespace tamsel
