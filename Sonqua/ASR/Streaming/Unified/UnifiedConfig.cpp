/*
 * Builds the recognizer geometry, refuses values the later arithmetic cannot work with, and names
 * the streaming context.
 */
#include "Sonqua/ASR/Streaming/Unified/UnifiedConfig.h"

#include <stdexcept>

#include <fmt/format.h>

namespace sonqua {

UnifiedConfig::UnifiedConfig(std::int64_t left, std::int64_t chunk, std::int64_t right, std::int64_t rate,
                             std::int64_t samplesPerFrame, std::int64_t features, std::int64_t layers,
                             std::int64_t hidden, std::int64_t blank, std::int64_t maxSymbols)
    : leftFrames(left), chunkFrames(chunk), rightFrames(right), sampleRate(rate),
      frameSamples(samplesPerFrame), melFeatures(features), decoderLayers(layers), decoderHidden(hidden),
      blankIdx(blank), maxSymbolsPerFrame(maxSymbols) {
    // frameSamples divides in UnifiedBatchLayout and sampleRate in latencyMs(), so a zero must not
    // get past here. The context lengths and the model shape are taken unchecked.
    if (chunkFrames < 1 || frameSamples < 1 || sampleRate < 1) {
        throw std::invalid_argument(
            "A unified configuration needs a chunk, a frame and a sample rate of at least 1");
    }
}

std::string UnifiedConfig::contextSuffix() const {
    return fmt::format("{}_{}_{}", leftFrames, chunkFrames, rightFrames);
}

} // namespace sonqua
