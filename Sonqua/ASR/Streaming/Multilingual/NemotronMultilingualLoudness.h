#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>

namespace sonqua {

// The root mean square of `samples` (0 for none), summed in single precision over eight interleaved
// partial sums so that the sum runs in vector lanes; it can differ from a sequential sum in the last
// bits only.
inline float multilingualRms(std::span<const float> samples) {
    if (samples.empty()) {
        return 0.0f;
    }
    constexpr std::size_t lanes = 8;
    std::array<float, lanes> partial{};
    const std::size_t whole = samples.size() / lanes * lanes;
    for (std::size_t i = 0; i < whole; i += lanes) {
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            partial[lane] += samples[i + lane] * samples[i + lane];
        }
    }
    float sum = 0.0f;
    for (float value : partial) {
        sum += value;
    }
    for (std::size_t i = whole; i < samples.size(); ++i) {
        sum += samples[i] * samples[i];
    }
    return std::sqrt(sum / static_cast<float>(samples.size()));
}

} // namespace sonqua
