/*
 * Turns a blocking capture stream into plain values that a test can compare. Events are moved out
 * in the order they arrive; collect stores an exception as the way the stream ended, while take
 * lets it pass to the caller.
 */
#include "tests/Audio/Support/CaptureEvents.h"

namespace tamsel::testing {

std::vector<AudioChunk> CaptureEvents::chunks() const {
    std::vector<AudioChunk> result;
    for (const auto& event : events)
        if (const auto* chunk = event.chunkIfAny())
            result.push_back(*chunk);
    return result;
}

std::optional<CaptureStreamError::Kind> CaptureEvents::errorKind() const {
    if (!error)
        return std::nullopt;
    // An exception_ptr can be examined only by rethrowing it, so the catch clauses do the type
    // check.
    try {
        std::rethrow_exception(error);
    } catch (const CaptureStreamError& streamError) {
        return streamError.kind();
    } catch (...) {
        return std::nullopt;
    }
}

CaptureEvents collect(AudioEventStream& stream) {
    CaptureEvents result;
    try {
        while (auto event = stream.next())
            result.events.push_back(std::move(*event));
    } catch (...) {
        result.error = std::current_exception();
    }
    return result;
}

std::vector<AudioEvent> take(AudioEventStream& stream, std::size_t count) {
    std::vector<AudioEvent> events;
    while (events.size() < count) {
        auto event = stream.next();
        if (!event)
            break;
        events.push_back(std::move(*event));
    }
    return events;
}

std::vector<float> ramp(std::size_t frames, float start, float step) {
    std::vector<float> samples(frames);
    // Each value is computed from its index rather than summed, so rounding does not build up:
    // with the default start and step, sample 32768 is exactly 0.5.
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = start + step * static_cast<float>(i);
    return samples;
}

} // namespace tamsel::testing
