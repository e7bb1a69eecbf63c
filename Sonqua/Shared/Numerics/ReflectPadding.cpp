/*
 * Builds the padded copy front to back: left mirror, samples, right mirror.
 */
#include "Sonqua/Shared/Numerics/ReflectPadding.h"

#include <algorithm>

namespace sonqua {

std::vector<float> reflectPad(std::span<const float> samples, std::size_t pad) {
    const std::size_t count = samples.size();
    if (count == 0) {
        return std::vector<float>(2 * pad, 0.0f);
    }
    std::vector<float> padded;
    padded.reserve(count + 2 * pad);
    for (std::size_t k = 0; k < pad; ++k) {
        // The index runs from pad down to 1, so sample 0 is not doubled; 2 samples with a pad of 3
        // give indices 1, 1, 1.
        padded.push_back(samples[std::min(count - 1, pad - k)]);
    }
    padded.insert(padded.end(), samples.begin(), samples.end());
    for (std::size_t r = 0; r < pad; ++r) {
        // count − 2 − r, never below the first sample.
        padded.push_back(samples[count >= r + 2 ? count - 2 - r : 0]);
    }
    return padded;
}

} // namespace sonqua
