#pragma once

#include <span>
#include <vector>

namespace sonqua {

// The single-precision vector routines the diarizers share.
struct VDSPOperations {
    VDSPOperations() = delete;

    // A copy scaled to unit Euclidean length. The length is floored at 1e-12, so a zero vector stays
    // zero (and an empty one empty); a NaN anywhere makes every value NaN.
    static std::vector<float> l2Normalize(std::span<const float> vector);
    // ln Σ exp(xᵢ), shifted by the largest value so that large inputs do not overflow; −infinity for none.
    static float logSumExp(std::span<const float> values);
};

} // namespace sonqua
