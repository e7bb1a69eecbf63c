#pragma once

#include "Audio/Capture/AudioEvent.h"
#include "Audio/Capture/CaptureStreamError.h"

#include <exception>
#include <optional>
#include <vector>

namespace tamsel::testing {

// Everything a capture stream delivered, and how it ended.
struct CaptureEvents {
    std::vector<AudioEvent> events;
    std::exception_ptr error; // null for a normal end

    std::vector<AudioChunk> chunks() const;
    // The kind of a CaptureStreamError ending, or nullopt for a normal end or another error.
    std::optional<CaptureStreamError::Kind> errorKind() const;
    bool endedNormally() const { return !error; }
};

// Reads the stream to its end.
CaptureEvents collect(AudioEventStream& stream);
// Reads exactly `count` events (blocking), or fewer if the stream ends first.
std::vector<AudioEvent> take(AudioEventStream& stream, std::size_t count);

// A mono buffer of `frames` samples with values start, start + step, ...
std::vector<float> ramp(std::size_t frames, float start = 0.0f, float step = 1.0f / 65536);

} // namespace tamsel::testing
