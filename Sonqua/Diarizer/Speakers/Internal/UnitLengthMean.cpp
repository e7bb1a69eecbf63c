/*
 * Averages equally long vectors element by element and scales the result to length one.
 */
#include "Sonqua/Diarizer/Speakers/Internal/UnitLengthMean.h"

#include "Sonqua/Diarizer/VDSPOperations.h"

namespace sonqua::internal {

std::vector<float> unitLengthMean(std::span<const std::span<const float>> vectors) {
    // An empty list is not allowed, because front() needs an element.
    const std::size_t length = vectors.front().size();
    std::vector<float> sum(length, 0.0f);
    std::size_t summed = 0;
    for (const std::span<const float> vector : vectors) {
        if (vector.size() != length) {
            continue;
        }
        for (std::size_t index = 0; index < length; ++index) {
            sum[index] += vector[index];
        }
        ++summed;
    }
    // The first vector matches its own length, so the divisor is at least 1.
    for (float& value : sum) {
        value /= static_cast<float>(summed);
    }
    return VDSPOperations::l2Normalize(sum);
}

} // namespace sonqua::internal
