#pragma once

#include <cstdint>
#include <optional>

#include "Sonqua/ASR/Streaming/Unified/UnifiedConfig.h"

namespace sonqua {

// Plans the streaming windows of a Parakeet Unified recognizer over the audio received so far: each
// window brings chunkSamples of new audio (the first also its look-ahead) and reaches back at most
// windowSamples; a final flush covers what is left.
class UnifiedStreamingWindower {
public:
    struct WindowPlan {
        // Stream-global samples [startSample, endSample); startSample is a multiple of frameSamples.
        std::int64_t startSample = 0;
        std::int64_t endSample = 0;
        // startSample / frameSamples.
        std::int64_t startFrame = 0;
        // Look-ahead frames at the end that this window must not decode: rightFrames, 0 for the last.
        std::int64_t rightContextFrames = 0;

        friend bool operator==(const WindowPlan&, const WindowPlan&) = default;
    };

    explicit UnifiedStreamingWindower(UnifiedConfig config) : config_(config) {}

    // The next window, or none while the audio does not reach it (or after the final flush).
    std::optional<WindowPlan> nextWindow(std::int64_t totalSamples, bool isFinal);
    void reset();

    std::int64_t consumedSamples() const { return consumedSamples_; }
    // Global index of the first encoder frame not yet decoded.
    std::int64_t decodedFrames() const { return decodedFrames_; }
    void setDecodedFrames(std::int64_t frames) { decodedFrames_ = frames; }
    bool finalFlushEmitted() const { return finalFlushEmitted_; }

private:
    UnifiedConfig config_;
    std::int64_t consumedSamples_ = 0;
    std::int64_t decodedFrames_ = 0;
    bool finalFlushEmitted_ = false;
};

} // namespace sonqua
