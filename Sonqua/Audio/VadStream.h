#pragma once

#include <cstdint>
#include <optional>

#include "Sonqua/Audio/VadState.h"

namespace sonqua {

// What one stream carries between its windows; the caller keeps it and passes it back.
struct VadStreamState {
    // The model state for the next window.
    VadState modelState;
    // Inside speech.
    bool triggered = false;
    // The provisional end of speech, set when silence begins inside it.
    std::optional<std::int64_t> tempEndSample;
    // Samples consumed so far: the lengths of all chunks passed.
    std::int64_t processedSamples = 0;

    // Zero model state, not triggered, no provisional end, nothing consumed.
    static VadStreamState initial() { return {}; }

    friend bool operator==(const VadStreamState&, const VadStreamState&) = default;
};

// Speech started or ended at a sample of the stream.
struct VadStreamEvent {
    enum class Kind { speechStart, speechEnd };

    Kind kind = Kind::speechStart;
    std::int64_t sampleIndex = 0;
    // Seconds, present only when asked for.
    std::optional<double> time;

    bool isStart() const { return kind == Kind::speechStart; }
    bool isEnd() const { return kind == Kind::speechEnd; }

    friend bool operator==(const VadStreamEvent&, const VadStreamEvent&) = default;
};

// One window of a stream: the state to keep, at most one event, and the window's probability.
struct VadStreamResult {
    VadStreamState state;
    std::optional<VadStreamEvent> event;
    float probability = 0;

    friend bool operator==(const VadStreamResult&, const VadStreamResult&) = default;
};

} // namespace sonqua
