#include "Core/Model/Decibels.h"

#include <algorithm>
#include <cmath>

namespace tamsel {

float decibels(std::span<const float> samples) {
    constexpr float floor = -160.0f;
    if (samples.empty()) {
        return floor;
    }
    // One single-precision sum in sample order, so meters agree wherever they compute it.
    float sum = 0.0f;
    for (float sample : samples) {
        sum += sample * sample;
    }
    float rms = std::sqrt(sum / static_cast<float>(samples.size()));
    // log10(0) is minus infinity, which std::max turns into the floor.
    return std::max(20.0f * std::log10(rms), floor);
}

} // namespace tamsel
