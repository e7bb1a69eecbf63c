#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Platform/ML/MultiArray.h"

// The arithmetic the StyleTTS2 synthesizer runs between its model stages. Matrices are flat row-major
// floats. Every size an operation relies on is checked: a mismatch throws std::invalid_argument (a
// programming error, never an out-of-bounds read).
namespace sonqua::StyleTTS2GlueOps {

struct BlendedStyle {
    // alpha × predicted + (1 − alpha) × reference over the first halves: the decoders' style.
    std::vector<float> ref128;
    // The same with beta over the second halves: the duration and F0/N stages' style.
    std::vector<float> s128;
};
struct Alignment {
    // durations.size() × totalFrames ones and zeros.
    std::vector<float> matrix;
    std::int64_t totalFrames = 0;
};

// Both styles of exactly 256 values.
BlendedStyle blendStyle(std::span<const float> sPred256, std::span<const float> refS256, float alpha,
                        float beta);
// Per position of logits [1, T, C], the sum of the sigmoids over C rounded half away from zero, at least
// 1. Throws StyleTTS2Error invalidTensorShape ("duration_logits") for another rank and inferenceFailed
// ("duration_predictor") when a sum is not finite.
std::vector<std::int64_t> roundDurations(const platform::MultiArray& logits);
// Row i has ones over duration[i] columns after the durations before it. No duration may be negative.
Alignment buildAlignmentMatrix(std::span<const std::int64_t> durations);
// features [channels, realN] × alignment [realN, totalFrames].
std::vector<float> matmulAligned(std::span<const float> features, std::int64_t channels, std::int64_t realN,
                                 std::span<const float> alignment, std::int64_t totalFrames);
// [rows, cols] to [cols, rows].
std::vector<float> transposeLast2D(std::span<const float> x, std::int64_t rows, std::int64_t cols);
// Each channel row one frame later, its first frame repeated and its last dropped.
std::vector<float> hifiganShift(std::span<const float> x, std::int64_t channels, std::int64_t frames);

} // namespace sonqua::StyleTTS2GlueOps
