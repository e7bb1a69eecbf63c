/*
 * Copies elements between two arrays of equal shape and type, row by row.
 * MultiArrayLayout::forEachRow supplies the starting offsets of each innermost row in both arrays,
 * and the callback moves that row through raw byte pointers. Cloning allocates a fresh array first
 * and then runs the same copy into it.
 */
#include "Platform/ML/MultiArrayCopy.h"

#include <cstring>

#include "Platform/ML/MultiArrayLayout.h"

namespace platform {

void copyElements(const MultiArray& source, MultiArray& destination) {
    if (source.dataType() != destination.dataType()) {
        throw MultiArrayError::dataTypeMismatch(destination.dataType(), source.dataType());
    }
    if (source.shape() != destination.shape()) {
        throw MultiArrayError::shapeMismatch(source.shape(), destination.shape());
    }

    const std::size_t size = source.dataType().elementSize();
    const auto& shape = source.shape();
    // Rank 0 has no last dimension to ask for, so it counts as one row of one element with step 1.
    const std::size_t rowLength = shape.empty() ? 1 : shape.back();
    const std::size_t sourceStep = shape.empty() ? 1 : source.strides().back();
    const std::size_t destinationStep = shape.empty() ? 1 : destination.strides().back();
    const auto* from = static_cast<const std::byte*>(source.dataPointer());
    auto* to = static_cast<std::byte*>(destination.dataPointer());

    MultiArrayLayout::forEachRow(shape, source.strides(), destination.strides(),
                                 [&](std::size_t sourceRow, std::size_t destinationRow) {
                                     // With step 1 on both sides the row is one block: 20 float32
                                     // elements move as a single 80-byte memcpy. Otherwise each
                                     // element is copied alone, so the gaps between destination
                                     // elements are never written.
                                     if (sourceStep == 1 && destinationStep == 1) {
                                         std::memcpy(to + destinationRow * size, from + sourceRow * size,
                                                     rowLength * size);
                                         return;
                                     }
                                     for (std::size_t i = 0; i < rowLength; ++i) {
                                         std::memcpy(to + (destinationRow + i * destinationStep) * size,
                                                     from + (sourceRow + i * sourceStep) * size, size);
                                     }
                                 });
}

std::shared_ptr<MultiArray> cloneMultiArray(const MultiArray& source) {
    auto copy = MultiArray::make(source.shape(), source.dataType());
    copyElements(source, *copy);
    return copy;
}

} // namespace platform
