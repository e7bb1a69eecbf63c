/*
 * Picks one column out of a strided array, sharing its memory when the rows lie side by side and
 * copying element by element otherwise. `of` tries `view` first, so the copying loops run just for
 * float16 or spread-out rows.
 */
#include "Sonqua/ASR/Streaming/FloatColumn.h"

#include <cstdint>

#include "Platform/Accelerate/Float16.h"

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

std::shared_ptr<MultiArray> FloatColumn::view(const MultiArray& array, std::size_t column) {
    const std::size_t rows = array.shape()[1];
    // With a single row the stride is never stepped over, so its value does not matter.
    if (array.dataType() != MultiArrayDataType::float32 || (rows > 1 && array.strides()[1] != 1)) {
        return nullptr;
    }
    return MultiArray::view(array, column * array.strides()[2], {1, rows, 1}, {rows, 1, 1});
}

std::shared_ptr<MultiArray> FloatColumn::of(const MultiArray& array, std::size_t column) {
    if (auto columnView = view(array, column)) {
        return columnView;
    }
    // With strides [5120, 10, 1], column 3 starts at element 3 and its rows are read from 3, 13,
    // 23 and so on.
    const std::size_t rows = array.shape()[1];
    const std::size_t rowStride = array.strides()[1];
    const std::size_t first = column * array.strides()[2];
    auto copy = MultiArray::make({1, rows, 1}, MultiArrayDataType::float32);
    float* out = copy->data<float>();
    if (array.dataType() == MultiArrayDataType::float32) {
        const float* in = array.data<float>();
        for (std::size_t i = 0; i < rows; ++i) {
            out[i] = in[first + i * rowStride];
        }
    } else {
        const std::uint16_t* in = array.data<std::uint16_t>();
        for (std::size_t i = 0; i < rows; ++i) {
            out[i] = platform::halfToFloat(in[first + i * rowStride]);
        }
    }
    return copy;
}

} // namespace sonqua
