/*
 * Resamples a list of weights linearly: the constructor works out two source positions and their
 * shares for each output value, and interpolate applies them to any number of lists.
 */
#include "Sonqua/Diarizer/Offline/WeightInterpolation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace sonqua::WeightInterpolation {

InterpolationCoefficients::InterpolationCoefficients(std::size_t inputLength, std::size_t outputLength) {
    if (inputLength < 1 || outputLength < 1) {
        throw std::invalid_argument("weight interpolation needs input and output lengths of at least 1");
    }
    const float scale = static_cast<float>(outputLength) / static_cast<float>(inputLength);
    const float last = static_cast<float>(inputLength - 1);
    lowerIndices_.resize(outputLength);
    upperIndices_.resize(outputLength);
    lowerWeights_.resize(outputLength);
    upperWeights_.resize(outputLength);
    for (std::size_t i = 0; i < outputLength; ++i) {
        // Maps the centre of output i back to the input and clamps it to the ends. From 2 values
        // to 4, the positions -0.25, 0.25, 0.75 and 1.25 become 0, 0.25, 0.75 and 1.
        float source = (static_cast<float>(i) + 0.5f) / scale - 0.5f;
        source = std::max(0.0f, std::min(source, last));
        const auto lower = static_cast<std::size_t>(std::floor(source));
        // At the last input value both indices are the same and the fraction is 0, so nothing past
        // the end is read.
        const std::size_t upper = std::min(inputLength - 1, lower + 1);
        maxSourceIndex_ = std::max(maxSourceIndex_, upper);
        const float fraction = source - static_cast<float>(lower);
        lowerIndices_[i] = lower;
        upperIndices_[i] = upper;
        lowerWeights_[i] = 1.0f - fraction;
        upperWeights_[i] = fraction;
    }
}

std::vector<float> InterpolationCoefficients::interpolate(const std::vector<float>& values) const {
    if (values.empty()) {
        return {};
    }
    // Checking the highest index once covers all the reads in the loop.
    if (maxSourceIndex_ >= values.size()) {
        throw std::invalid_argument("weight interpolation was given fewer values than it was made for");
    }
    std::vector<float> output(lowerIndices_.size());
    for (std::size_t i = 0; i < output.size(); ++i) {
        output[i] = values[lowerIndices_[i]] * lowerWeights_[i] + values[upperIndices_[i]] * upperWeights_[i];
    }
    return output;
}

} // namespace sonqua::WeightInterpolation
