#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sonqua {

// Synthesized speech as the bytes of a WAV file: 16-bit PCM, mono, 44-byte header.
struct AudioWAV {
    AudioWAV() = delete;

    // Samples are clamped to [−1, 1] (not a number counts as 1) and scaled by 32767, truncating;
    // with `normalize` they are first divided by their peak when it is above 0. The header's rate
    // is `sampleRate` truncated. Does not fail.
    static std::vector<std::uint8_t> data(std::span<const float> samples, double sampleRate, bool normalize);
};

} // namespace sonqua
