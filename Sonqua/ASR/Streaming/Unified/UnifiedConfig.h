#pragma once

#include <cstdint>
#include <string>

namespace sonqua {

// The geometry of a Parakeet Unified recognizer: a streaming window of left context, new frames and
// look-ahead in encoder frames, the audio format and the prediction network's shape.
struct UnifiedConfig {
    std::int64_t leftFrames = 70;
    std::int64_t chunkFrames = 13;
    std::int64_t rightFrames = 13;
    std::int64_t sampleRate = 16000;
    // 80 ms per encoder frame.
    std::int64_t frameSamples = 1280;
    std::int64_t melFeatures = 128;
    std::int64_t decoderLayers = 2;
    std::int64_t decoderHidden = 640;
    std::int64_t blankIdx = 1024;
    std::int64_t maxSymbolsPerFrame = 10;

    // Throws std::invalid_argument when chunkFrames, frameSamples or sampleRate is below 1 (a zero
    // chunk would plan the same window forever).
    UnifiedConfig(std::int64_t leftFrames, std::int64_t chunkFrames, std::int64_t rightFrames,
                  std::int64_t sampleRate = 16000, std::int64_t frameSamples = 1280,
                  std::int64_t melFeatures = 128, std::int64_t decoderLayers = 2,
                  std::int64_t decoderHidden = 640, std::int64_t blankIdx = 1024,
                  std::int64_t maxSymbolsPerFrame = 10);

    std::int64_t chunkSamples() const { return chunkFrames * frameSamples; }
    std::int64_t rightSamples() const { return rightFrames * frameSamples; }
    std::int64_t windowSamples() const { return (leftFrames + chunkFrames + rightFrames) * frameSamples; }
    // New audio and look-ahead in milliseconds, truncated.
    std::int64_t latencyMs() const { return (chunkFrames + rightFrames) * frameSamples * 1000 / sampleRate; }
    // "70_13_13": names the streaming encoder file.
    std::string contextSuffix() const;

    friend bool operator==(const UnifiedConfig&, const UnifiedConfig&) = default;
};

} // namespace sonqua
