#pragma once

#include <cstdint>

namespace tamsel {

// Input levels in decibels: 20·log10 of the RMS of the mono mix, never below -160 (silence, and
// anything that is not a number, reads -160).
struct InputLevel {
    static constexpr float floor = -160.0f;

    // The level of `frames` frames whose squares sum to `sumOfSquares`.
    static float fromSumOfSquares(float sumOfSquares, std::int64_t frames);
    // The level of `frames` interleaved frames of `channels` channels, each frame mixed to mono by
    // averaging its channels. No frames or no channels read as the floor.
    static float ofInterleaved(const float* samples, std::int64_t frames, std::int64_t channels);
};

} // namespace tamsel
