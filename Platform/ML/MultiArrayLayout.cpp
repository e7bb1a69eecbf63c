/*
 * Computes element counts, strides, extents and offsets for multi-arrays from their shapes and
 * strides alone, touching no element memory. Counts are capped and extents are checked for
 * overflow, while the offset functions do plain arithmetic and rely on a layout that has passed
 * those checks.
 */
#include "Platform/ML/MultiArrayLayout.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/ML/MultiArrayError.h"

namespace platform {

std::size_t MultiArrayLayout::elementCount(std::span<const std::size_t> shape) {
    if (shape.size() > maxRank) {
        throw MultiArrayError::invalidShape(shape);
    }
    std::size_t count = 1;
    for (std::size_t dimension : shape) {
        // Tested before multiplying, and on every dimension, so a shape such as [0, 2^31] is
        // rejected although its product would be 0.
        if (dimension > maxElementCount) {
            throw MultiArrayError::invalidShape(shape);
        }
        count *= dimension; // both factors are at most 2^30, so this cannot wrap
        if (count > maxElementCount) {
            throw MultiArrayError::invalidShape(shape);
        }
    }
    return count;
}

std::vector<std::size_t> MultiArrayLayout::denseStrides(std::span<const std::size_t> shape) {
    std::vector<std::size_t> strides(shape.size());
    std::size_t stride = 1;
    // Runs from the last dimension to the first: [2, 3, 20] gives [60, 20, 1]. An empty dimension
    // makes the strides to its left 0.
    for (std::size_t i = shape.size(); i-- > 0;) {
        strides[i] = stride;
        stride *= shape[i];
    }
    return strides;
}

std::size_t MultiArrayLayout::extent(std::span<const std::size_t> shape,
                                     std::span<const std::size_t> strides) {
    if (strides.size() != shape.size()) {
        throw MultiArrayError::invalidStrides(shape, strides);
    }
    if (shape.empty()) {
        return 1;
    }
    // Must come before the loop, where `shape[i] - 1` would wrap for an empty dimension.
    if (std::find(shape.begin(), shape.end(), std::size_t{0}) != shape.end()) {
        return 0;
    }
    std::size_t furthest = 1;
    std::size_t widest = 0;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        std::size_t span = 0;
        std::size_t step = 0;
        if (__builtin_mul_overflow(shape[i] - 1, strides[i], &step) ||
            __builtin_add_overflow(furthest, step, &furthest) ||
            __builtin_mul_overflow(shape[i], strides[i], &span)) {
            throw MultiArrayError::invalidStrides(shape, strides);
        }
        widest = std::max(widest, span);
    }
    // Either bound can be the larger. Shape [2, 3] with strides [4, 1] ends at element 7 but spans
    // 2 × 4 = 8; shape [3, 3] with strides [1, 1] spans 3 but reaches 5.
    return std::max(furthest, widest);
}

std::size_t MultiArrayLayout::elementOffset(std::span<const std::size_t> shape,
                                            std::span<const std::size_t> strides, std::size_t linearIndex) {
    std::size_t offset = 0;
    for (std::size_t i = shape.size(); i-- > 0;) {
        // Peels off one index per dimension, last first. For shape [2, 3] with strides [4, 1],
        // index 5 gives 2 × 1, then 1 × 4, so offset 6.
        offset += (linearIndex % shape[i]) * strides[i];
        linearIndex /= shape[i];
    }
    return offset;
}

void MultiArrayLayout::forEachRow(std::span<const std::size_t> shape,
                                  std::span<const std::size_t> firstStrides,
                                  std::span<const std::size_t> secondStrides,
                                  const std::function<void(std::size_t, std::size_t)>& row) {
    if (std::find(shape.begin(), shape.end(), std::size_t{0}) != shape.end()) {
        return;
    }
    if (shape.size() <= 1) {
        row(0, 0);
        return;
    }
    const std::size_t outerRank = shape.size() - 1;
    std::vector<std::size_t> index(outerRank, 0);
    std::size_t first = 0;
    std::size_t second = 0;
    while (true) {
        row(first, second);
        // Odometer over the outer dimensions, the last one fastest.
        std::size_t dimension = outerRank;
        while (dimension-- > 0) {
            if (++index[dimension] < shape[dimension]) {
                first += firstStrides[dimension];
                second += secondStrides[dimension];
                break;
            }
            // This dimension has taken size - 1 steps since it was last 0, so subtracting them
            // returns both offsets to its start before the next outer dimension advances.
            first -= (shape[dimension] - 1) * firstStrides[dimension];
            second -= (shape[dimension] - 1) * secondStrides[dimension];
            index[dimension] = 0;
        }
        // The loop's post-decrement wraps past 0 only when every outer dimension rolled over,
        // which means the last row has been visited.
        if (dimension == static_cast<std::size_t>(-1)) {
            return;
        }
    }
}

std::string MultiArrayLayout::text(std::span<const std::size_t> values) {
    return fmt::format("[{}]", fmt::join(values, ", "));
}

} // namespace platform
