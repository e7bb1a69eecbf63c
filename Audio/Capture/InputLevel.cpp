/*
 * Reduces a block of samples to one decibel value: the interleaved form sums squared mono samples
 * and leaves the conversion to the other.
 */
#include "Audio/Capture/InputLevel.h"

#include <cmath>

namespace tamsel {

float InputLevel::fromSumOfSquares(float sumOfSquares, std::int64_t frames) {
    if (frames <= 0) {
        return floor;
    }
    // A sum of 1 over 4 frames has an RMS of 0.5, about -6 dB. Silence gives minus infinity, which
    // becomes the floor.
    const float level = 20.0f * std::log10(std::sqrt(sumOfSquares / static_cast<float>(frames)));
    // A NaN fails the comparison and gives the floor too.
    return level > floor ? level : floor;
}

// Channels are mixed before squaring, so opposite signals cancel out.
float InputLevel::ofInterleaved(const float* samples, std::int64_t frames, std::int64_t channels) {
    if (!samples || frames <= 0 || channels <= 0) {
        return floor;
    }
    float sum = 0;
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        float mono = 0;
        for (std::int64_t channel = 0; channel < channels; ++channel) {
            mono += samples[frame * channels + channel];
        }
        mono /= static_cast<float>(channels);
        sum += mono * mono;
    }
    return fromSumOfSquares(sum, frames);
}

} // namespace tamsel
