#pragma once

#include <array>
#include <cstdint>

#include "Sonqua/Shared/MurrelVariant.h"

namespace sonqua {

// The fixed numbers of the Murrel engine.
struct MurrelConstants {
    MurrelConstants() = delete;

    // The frame counts of the duration-bucketed synthesizer bundles, smallest first.
    static constexpr std::array<int, 8> frameBuckets{256, 384, 512, 640, 768, 896, 1024, 2048};
    // The largest bucket: 2048 × 256 samples, about 21.8 s.
    static constexpr std::int64_t maxFrames = frameBuckets.back();
    static constexpr std::int64_t sampleRate = 24000;
    // Output samples per frame.
    static constexpr std::int64_t hopLength = 256;
    // The encoder's fixed token length.
    static constexpr std::int64_t encoderTokens = 512;
    // 2 × 240 + 1 interspersed ids stay within the encoder while every character is one scalar.
    static constexpr std::int64_t maxPhonemeChunkChars = 240;
    static constexpr float defaultNoiseScale = 0.667f;
    static constexpr float defaultSpeed = 1.0f;
    // Fade at both ends of each chunk: 120 samples at 24 kHz.
    static constexpr double edgeFadeMs = 5.0;

    // Channels of the latent frames the synthesizer takes.
    static constexpr std::int64_t interChannels(MurrelVariant variant) {
        return variant == MurrelVariant::micro ? 192 : 128;
    }
};

} // namespace sonqua
