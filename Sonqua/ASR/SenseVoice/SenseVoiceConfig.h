#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sonqua {

// The fixed numbers of the SenseVoice small model set.
struct SenseVoiceConfig {
    SenseVoiceConfig() = delete;

    static constexpr std::size_t featureDim = 560;
    static constexpr std::array<std::size_t, 5> buckets{128, 256, 512, 1024, 1800};
    // Leading output frames the encoder adds for its query tokens.
    static constexpr std::size_t numQueryTokens = 4;
    static constexpr int blankId = 0;
    static constexpr std::int32_t defaultLanguage = 0;
    static constexpr std::int32_t defaultTextNorm = 15;
    static constexpr int sampleRate = 16000;
    static constexpr float waveformScale = 32768.0f;
    static constexpr std::size_t maxFrames = 1800;

    // The first bucket that holds `frames`; the largest one above it.
    static std::size_t pickBucket(std::size_t frames);
};

} // namespace sonqua
