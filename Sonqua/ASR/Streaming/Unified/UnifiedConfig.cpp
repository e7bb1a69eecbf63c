#include "Sonqua/ASR/Streaming/Unified/UnifiedConfig.h"

#include <stdexcept>

#include <fmt/format.h>

namespace sonqua {

UnifiedConfig::UnifiedConfig(std::int64_t leftFrames, std::int64_t chunkFrames, std::int64_t rightFrames,
                             std::int64_t sampleRate, std::int64_t frameSamples, std::int64_t melFeatures,
                             std::int64_t decoderLayers, std::int64_t decoderHidden, std::int64_t blankIdx,
                             std::int64_t maxSymbolsPerFrame)
    : leftFrames(leftFrames), chunkFrames(chunkFrames), rightFrames(rightFrames), sampleRate(sampleRate),
      frameSamples(frameSamples), melFeatures(melFeatures), decoderLayers(decoderLayers),
      decoderHidden(decoderHidden), blankIdx(blankIdx), maxSymbolsPerFrame(maxSymbolsPerFrame) {
    if (chunkFrames < 1 || frameSamples < 1 || sampleRate < 1) {
        throw std::invalid_argument(
            "A unified configuration needs a chunk, a frame and a sample rate of at least 1");
    }
}

std::string UnifiedConfig::contextSuffix() const {
    return fmt::format("{}_{}_{}", leftFrames, chunkFrames, rightFrames);
}

} // namespace sonqua
