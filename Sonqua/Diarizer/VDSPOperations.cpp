/*
 * Provides unit-length scaling and a logarithm of summed exponentials over spans of floats. Both
 * leave their input untouched and guard the one step that could divide by zero or overflow.
 */
#include "Sonqua/Diarizer/VDSPOperations.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sonqua {

std::vector<float> VDSPOperations::l2Normalize(std::span<const float> vector) {
    // The sum stays in single precision, as the vector library's dot product keeps it.
    float squares = 0;
    for (const float value : vector) {
        squares += value * value;
    }
    // The argument order matters: std::max returns its first argument when the comparison is
    // false, so a NaN length gets through instead of becoming 1e-12.
    const float scale = 1.0f / std::max(std::sqrt(squares), 1e-12f);
    std::vector<float> normalized(vector.begin(), vector.end());
    for (float& value : normalized) {
        value *= scale;
    }
    return normalized;
}

float VDSPOperations::logSumExp(std::span<const float> values) {
    if (values.empty()) {
        return -std::numeric_limits<float>::infinity();
    }
    float largest = values.front();
    for (const float value : values) {
        if (value > largest) {
            largest = value;
        }
    }
    float sum = 0;
    for (const float value : values) {
        // Each exponent is now at most 0 for finite input. For 1000 and 1000 the sum is 2 and the
        // result about 1000.69, where exp(1000) itself would overflow.
        sum += std::exp(value - largest);
    }
    return std::log(sum) + largest;
}

} // namespace sonqua
