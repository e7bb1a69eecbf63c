/*
 * Allocates aligned arrays, works out their strides, makes views over existing storage, and copies
 * or converts between layouts. Allocations and views without explicit strides get them from the
 * same row layout rule. Both then measure their extent as the outermost stride times the outermost
 * dimension, which includes padding. Platform exceptions met while computing strides or making a
 * view are turned into ANEMemoryError.
 */
#include "Sonqua/Shared/ML/ANEMemoryUtils.h"

#include <cstdlib>
#include <cstring>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/MultiArrayCopy.h"
#include "Platform/ML/MultiArrayLayout.h"

namespace sonqua::ANEMemoryUtils {

using platform::MultiArray;
using platform::MultiArrayDataType;
using platform::MultiArrayLayout;

namespace {

std::string caseText(ANEMemoryError::Case errorCase) {
    switch (errorCase) {
    case ANEMemoryError::allocationFailed:
        return "ANEMemoryError.allocationFailed";
    case ANEMemoryError::invalidShape:
        return "ANEMemoryError.invalidShape";
    case ANEMemoryError::unsupportedDataType:
        return "ANEMemoryError.unsupportedDataType";
    }
    return "ANEMemoryError";
}

// Elements the padded layout spans: strides[0] × shape[0], 0 for an empty shape.
std::size_t paddedElements(std::span<const std::size_t> shape, std::span<const std::size_t> strides) {
    // Shape [2, 3, 20] with strides [96, 32, 1] spans 96 * 2 = 192 elements, though it holds only
    // 120 values.
    return shape.empty() ? 0 : strides[0] * shape[0];
}

} // namespace

ANEMemoryError::ANEMemoryError(Case errorCase) : Error(caseText(errorCase)), case_(errorCase) {}

std::vector<std::size_t> calculateOptimalStrides(std::span<const std::size_t> shape) {
    std::vector<std::size_t> strides(shape.size());
    if (shape.empty()) {
        return strides;
    }
    strides.back() = 1;
    // A single dimension has no following row to align, so it keeps stride 1 and gets no padding.
    if (shape.size() == 1) {
        return strides;
    }
    const std::size_t rowLength = shape.back();
    // The row length is bounded before the rounding below adds aneTileSize - 1 to it.
    if (rowLength > MultiArrayLayout::maxElementCount) {
        throw ANEMemoryError(ANEMemoryError::invalidShape);
    }
    // Rounds up to whole tiles: 20 becomes 35 / 16 * 16 = 32, while 16 stays 16.
    strides[shape.size() - 2] = (rowLength + aneTileSize - 1) / aneTileSize * aneTileSize;
    // The test comes before the decrement, so the body starts at the third dimension from the end,
    // goes down to 0 and never runs for rank 2. For [2, 3, 20] it sets strides[0] to 32 * 3 = 96.
    for (std::size_t i = shape.size() - 2; i-- > 0;) {
        if (__builtin_mul_overflow(strides[i + 1], shape[i + 1], &strides[i])) {
            throw ANEMemoryError(ANEMemoryError::invalidShape);
        }
    }
    return strides;
}

std::vector<std::size_t> rowStrides(std::span<const std::size_t> shape, RowLayout layout) {
    if (layout == RowLayout::tiled) {
        return calculateOptimalStrides(shape);
    }
    try {
        // Called for its check alone; the count itself is not needed here.
        MultiArrayLayout::elementCount(shape);
    } catch (const platform::Error&) {
        throw ANEMemoryError(ANEMemoryError::invalidShape);
    }
    return MultiArrayLayout::denseStrides(shape);
}

std::size_t getElementSize(MultiArrayDataType dataType) {
    return dataType.elementSize();
}

std::shared_ptr<MultiArray> createAlignedArray(const std::vector<std::size_t>& shape,
                                               MultiArrayDataType dataType, bool zeroClear,
                                               RowLayout layout) {
    std::vector<std::size_t> strides;
    std::size_t elements = 0;
    // The tiled path of rowStrides does not call elementCount, so the shape is checked here for
    // both layouts. ANEMemoryError is itself a platform::Error, so an invalidShape from rowStrides
    // also leaves as allocationFailed.
    try {
        MultiArrayLayout::elementCount(shape);
        strides = rowStrides(shape, layout);
    } catch (const platform::Error&) {
        throw ANEMemoryError(ANEMemoryError::allocationFailed);
    }
    // Padding may grow a shape well past its element count; keep allocations within the same bound.
    if (__builtin_mul_overflow(shape.empty() ? 0 : strides[0], shape.empty() ? 0 : shape[0], &elements) ||
        elements > MultiArrayLayout::maxElementCount) {
        throw ANEMemoryError(ANEMemoryError::allocationFailed);
    }
    // Rounded up to whole alignment units: 65 bytes become 128. An empty array still gets one
    // unit, because posix_memalign may return null for size 0 and null counts as a failure below.
    const std::size_t bytes = elements * dataType.elementSize();
    const std::size_t allocation =
        bytes > 0 ? (bytes + aneAlignment - 1) / aneAlignment * aneAlignment : aneAlignment;

    void* memory = nullptr;
    if (::posix_memalign(&memory, aneAlignment, allocation) != 0 || memory == nullptr) {
        throw ANEMemoryError(ANEMemoryError::allocationFailed);
    }
    if (zeroClear) {
        // Clears the whole allocation, so row padding and the bytes gained by rounding are zero
        // too.
        std::memset(memory, 0, allocation);
    }
    // Memory from posix_memalign must be released with free(), so the array is given a deleter
    // that does this.
    return MultiArray::wrap(memory, allocation, shape, dataType, std::move(strides),
                            [](void* p) { std::free(p); });
}

std::shared_ptr<MultiArray> createZeroCopyView(const MultiArray& source, std::size_t offset,
                                               std::vector<std::size_t> shape,
                                               std::optional<std::vector<std::size_t>> strides) {
    std::vector<std::size_t> layout = strides ? std::move(*strides) : rowStrides(shape);
    if (layout.size() != shape.size()) {
        throw ANEMemoryError(ANEMemoryError::invalidShape);
    }
    std::size_t needed = 0;
    std::size_t end = 0;
    // The limit is the source's padded span, not its element count. A source of shape [3, 20] with
    // strides [32, 1] spans 96 elements, so a [2, 20] view with the same strides fits at offset
    // 32, ending at 32 + 64 = 96, but not at 33.
    if (__builtin_mul_overflow(shape.empty() ? 0 : layout[0], shape.empty() ? 0 : shape[0], &needed) ||
        __builtin_add_overflow(offset, needed, &end) ||
        end > paddedElements(source.shape(), source.strides())) {
        throw ANEMemoryError(ANEMemoryError::invalidShape);
    }
    // The check above trusts the first stride; the view itself checks the whole layout, so
    // strides that are not row-major cannot reach past the source either.
    try {
        return MultiArray::view(source, offset, std::move(shape), std::move(layout));
    } catch (const platform::MultiArrayError&) {
        throw ANEMemoryError(ANEMemoryError::invalidShape);
    }
}

void strideAwareCopy(const MultiArray& source, MultiArray& destination) {
    if (source.dataType() != destination.dataType()) {
        throw ANEMemoryError(ANEMemoryError::unsupportedDataType);
    }
    const auto& shape = source.shape();
    if (destination.shape() != shape || source.strides().size() != shape.size() ||
        destination.strides().size() != shape.size() ||
        (!shape.empty() && (source.strides().back() != 1 || destination.strides().back() != 1))) {
        throw ANEMemoryError(ANEMemoryError::invalidShape);
    }
    if (shape.empty() || source.count() == 0) {
        return;
    }
    // Equal strides on equal shapes put each element at the same offset on both sides, so one
    // block copy is enough.
    if (source.strides() == destination.strides()) {
        // Padding included: both layouts span strides[0] × shape[0] elements.
        std::memmove(destination.dataPointer(), source.dataPointer(),
                     paddedElements(shape, source.strides()) * source.dataType().elementSize());
        return;
    }
    platform::copyElements(source, destination);
}

std::shared_ptr<MultiArray> convertToFloat16(const MultiArray& source) {
    if (source.dataType() != MultiArrayDataType::float32) {
        throw ANEMemoryError(ANEMemoryError::unsupportedDataType);
    }
    // Cleared so that the padding holds zeros rather than whatever the allocator left.
    auto destination = createAlignedArray(source.shape(), MultiArrayDataType::float16, true);
    const auto& shape = source.shape();
    // Rank 0 is treated as one row of one element with step 1, since back() on an empty vector is
    // undefined.
    const std::size_t rowLength = shape.empty() ? 1 : shape.back();
    const auto sourceStep = static_cast<std::ptrdiff_t>(shape.empty() ? 1 : source.strides().back());
    const auto destinationStep =
        static_cast<std::ptrdiff_t>(shape.empty() ? 1 : destination->strides().back());
    const float* from = source.data<float>();
    std::uint16_t* to = destination->data<std::uint16_t>();
    // Each call receives the element offsets at which a row starts in the source and in the
    // destination, so the two may be padded differently.
    MultiArrayLayout::forEachRow(shape, source.strides(), destination->strides(),
                                 [&](std::size_t sourceRow, std::size_t destinationRow) {
                                     platform::convertFloatToHalf(from + sourceRow, sourceStep,
                                                                  to + destinationRow, destinationStep,
                                                                  rowLength);
                                 });
    return destination;
}

} // namespace sonqua::ANEMemoryUtils
