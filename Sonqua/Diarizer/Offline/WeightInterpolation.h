#pragma once

#include <cstddef>
#include <vector>

namespace sonqua::WeightInterpolation {

// A precomputed linear resampling of n values to m with pixel-centre alignment: the ends are held,
// not extrapolated. Fits a speaker's per-frame weights to the frame count the embedding model takes.
class InterpolationCoefficients {
public:
    // Both lengths must be at least 1 (std::invalid_argument otherwise).
    InterpolationCoefficients(std::size_t inputLength, std::size_t outputLength);

    // outputLength values; empty for empty input. Values shorter than the input length the
    // coefficients were made for are std::invalid_argument.
    std::vector<float> interpolate(const std::vector<float>& values) const;

    std::size_t outputLength() const { return lowerIndices_.size(); }

private:
    std::vector<std::size_t> lowerIndices_;
    std::vector<std::size_t> upperIndices_;
    std::vector<float> lowerWeights_;
    std::vector<float> upperWeights_;
    std::size_t maxSourceIndex_ = 0;
};

} // namespace sonqua::WeightInterpolation
