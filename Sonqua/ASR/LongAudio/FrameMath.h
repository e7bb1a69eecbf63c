#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "Sonqua/Shared/ASRConstants.h"

// Small arithmetic shared by the long-audio planning, decoding and repair steps.
namespace sonqua {

inline constexpr std::int64_t frameSamples = ASRConstants::samplesPerEncoderFrame;

// Down to a whole encoder frame, truncating toward zero.
constexpr std::int64_t floorToFrame(std::int64_t samples) {
    return samples / frameSamples * frameSamples;
}

// Sum of squares in single precision, as every loudness decision here is calibrated on.
inline float sumOfSquares(std::span<const float> samples) {
    float sum = 0;
    for (float sample : samples) {
        sum += sample * sample;
    }
    return sum;
}

// The mean square; 0 for no samples.
inline float meanSquare(std::span<const float> samples) {
    return samples.empty() ? 0.0f : sumOfSquares(samples) / static_cast<float>(samples.size());
}

inline float rms(std::span<const float> samples) {
    return std::sqrt(meanSquare(samples));
}

} // namespace sonqua
