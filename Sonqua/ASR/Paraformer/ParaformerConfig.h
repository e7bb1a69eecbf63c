#pragma once

#include <array>
#include <cstddef>

namespace sonqua {

// The fixed numbers of the Paraformer large Chinese model set.
struct ParaformerConfig {
    ParaformerConfig() = delete;

    static constexpr int sampleRate = 16000;
    // Samples in [-1, 1] are scaled to the 16-bit range the preprocessor was trained on.
    static constexpr float waveformScale = 32768.0f;
    static constexpr std::size_t featureDim = 560;
    static constexpr std::size_t encoderDim = 512;
    static constexpr std::array<std::size_t, 5> encoderBuckets{128, 256, 512, 1024, 1800};
    static constexpr std::size_t decoderEncFrames = 512;
    static constexpr std::size_t decoderMaxTokens = 128;
    static constexpr int blankId = 0;
    static constexpr int sosId = 1;
    static constexpr int eosId = 2;
    static constexpr float cifThreshold = 1.0f;
    // Added after the last frame so that a nearly complete final token still fires.
    static constexpr float cifTailThreshold = 0.45f;

    // The first bucket that holds `frames`; the largest one above it.
    static std::size_t pickEncoderBucket(std::size_t frames);
};

} // namespace sonqua
