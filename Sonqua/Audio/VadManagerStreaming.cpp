// Streaming: one window at a time, speech start and end events from a small state the caller keeps.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "Sonqua/Audio/VadManager.h"

namespace sonqua {

namespace {

// Bounds the two helpers below clamp to, since signed overflow would be undefined behaviour.
constexpr std::int64_t streamMinimum = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t streamMaximum = std::numeric_limits<std::int64_t>::max();

// Saturating sum: an overflow can only go the way b points, so the sign of b picks the bound.
std::int64_t streamAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? (b > 0 ? streamMaximum : streamMinimum) : sum;
}

// Saturating difference: subtracting a positive b can only overflow downwards, hence the bounds
// swapped against streamAdd.
std::int64_t streamSubtract(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    return __builtin_sub_overflow(a, b, &difference) ? (b > 0 ? streamMinimum : streamMaximum) : difference;
}

// Seconds to the nearest multiple of 10^-decimals, halves away from zero.
double streamEventTime(std::int64_t sampleIndex, int decimals) {
    // With decimals = 1, sample 2496 is 0.156 s, scaled to 1.56, rounded to 2 and returned as 0.2.
    const double scale = std::pow(10.0, decimals);
    return std::round(static_cast<double>(sampleIndex) / VadManager::sampleRate * scale) / scale;
}

} // namespace

VadStreamResult VadManager::processStreamingChunk(std::span<const float> chunk, const VadStreamState& state,
                                                  const VadSegmentationConfig& config, bool returnSeconds,
                                                  int timeResolution) {
    // The length is the chunk's own size, not the 4096 samples the model sees, so a short chunk
    // advances the stream by what it really held.
    const VadResult window = processChunk(chunk, state.modelState);
    const auto length = static_cast<std::int64_t>(chunk.size());
    std::int64_t end = 0;
    if (__builtin_add_overflow(state.processedSamples, length, &end)) {
        throw std::overflow_error("VadManager: the stream's sample count overflowed");
    }
    const auto [positive, negative] = config.thresholds(config_.defaultThreshold);
    const std::int64_t pad = config.speechPadSamples();
    const std::int64_t minSilence = config.minSilenceSamples();
    const float probability = window.probability;

    VadStreamResult result{.state = state, .event = std::nullopt, .probability = probability};
    result.state.modelState = window.outputState;
    result.state.processedSamples = end;
    // Clamped because padding can reach before the stream: a first window of 4096 with a pad of
    // 1600 gives -1600, reported as 0.
    const auto emit = [&](VadStreamEvent::Kind kind, std::int64_t sampleIndex) {
        sampleIndex = std::max<std::int64_t>(0, sampleIndex);
        result.event =
            VadStreamEvent{.kind = kind,
                           .sampleIndex = sampleIndex,
                           .time = returnSeconds ? std::optional(streamEventTime(sampleIndex, timeResolution))
                                                 : std::nullopt};
    };

    // Speech cancels a pending end. A probability from negative up to positive enters neither
    // branch, so a pending end survives it and its silence keeps growing.
    if (probability >= positive) {
        if (!state.triggered) {
            emit(VadStreamEvent::Kind::speechStart, streamSubtract(streamSubtract(end, pad), length));
        }
        result.state.triggered = true;
        result.state.tempEndSample.reset();
    } else if (state.triggered && probability < negative) {
        // The pending end is the end of the first quiet window. With 4096-sample chunks and a
        // minimum of 12000, later quiet windows measure 4096, 8192 and 12288, so the fourth quiet
        // window emits the event.
        const std::int64_t tempEnd = state.tempEndSample.value_or(end);
        if (streamSubtract(end, tempEnd) < minSilence) {
            result.state.tempEndSample = tempEnd;
        } else {
            // Taking off the length moves from the quiet window's end to its start: 40960 + 1600 -
            // 4096 = 38464.
            emit(VadStreamEvent::Kind::speechEnd, streamSubtract(streamAdd(tempEnd, pad), length));
            result.state.triggered = false;
            result.state.tempEndSample.reset();
        }
    }
    return result;
}

} // namespace sonqua
