#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Layout arithmetic of multi-arrays: shapes and strides count in elements, row-major, the
// last dimension fastest. Every size that reaches an allocation is checked here first.
struct MultiArrayLayout {
    static constexpr std::size_t maxRank = 16;
    static constexpr std::size_t maxElementCount = std::size_t{1} << 30;

    // The number of elements (1 for rank 0). Throws MultiArrayError beyond the limits.
    static std::size_t elementCount(std::span<const std::size_t> shape);
    // Row-major strides without padding.
    static std::vector<std::size_t> denseStrides(std::span<const std::size_t> shape);
    // Elements a layout covers from its first element: past its furthest element and past
    // every dimension's size × stride, so a padded last row counts in full (1 for rank 0,
    // 0 when a dimension is empty). Throws MultiArrayError on a stride count that differs
    // from the rank or on overflow.
    static std::size_t extent(std::span<const std::size_t> shape, std::span<const std::size_t> strides);
    // Element offset of the element with the given row-major linear index; the index must be in range.
    static std::size_t elementOffset(std::span<const std::size_t> shape, std::span<const std::size_t> strides,
                                     std::size_t linearIndex);
    // Calls `row(first, second)` with the element offsets that start each innermost row of
    // `shape` under two stride lists, in row-major order. Rank 0 is one row of one element;
    // an empty dimension has no rows.
    static void forEachRow(std::span<const std::size_t> shape, std::span<const std::size_t> firstStrides,
                           std::span<const std::size_t> secondStrides,
                           const std::function<void(std::size_t, std::size_t)>& row);
    // "[2, 3, 20]".
    static std::string text(std::span<const std::size_t> values);
};

} // namespace platform
