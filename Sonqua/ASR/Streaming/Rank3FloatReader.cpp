/*
 * Gives float access to a float32 or float16 array, fixing the element type once, in the
 * constructor, by which pointer it sets.
 */
#include "Sonqua/ASR/Streaming/Rank3FloatReader.h"

#include "Platform/Accelerate/Float16.h"

namespace sonqua {

using platform::MultiArrayDataType;

bool Rank3FloatReader::canRead(const platform::MultiArray& array) {
    const auto type = array.dataType();
    return array.shape().size() == 3 && array.shape()[0] >= 1 &&
           (type == MultiArrayDataType::float32 || type == MultiArrayDataType::float16);
}

// Strides count elements: with strides 12, 4 and 1, row 2, column 3 lies at 2 * 4 + 3 = 11.
Rank3FloatReader::Rank3FloatReader(const platform::MultiArray& array)
    : rows_(array.shape()[1]), columns_(array.shape()[2]), rowStride_(array.strides()[1]),
      columnStride_(array.strides()[2]) {
    if (array.dataType() == MultiArrayDataType::float32) {
        floats_ = array.data<float>();
    } else {
        // canRead() leaves only float16 for this branch. floats_ stays null, which tells at() to
        // convert.
        halves_ = array.data<std::uint16_t>();
    }
}

float Rank3FloatReader::halfAt(std::size_t offset) const {
    return platform::halfToFloat(halves_[offset]);
}

// No bounds are checked: count must not exceed rows().
void Rank3FloatReader::copyColumn(std::size_t column, std::size_t count, float* destination) const {
    for (std::size_t row = 0; row < count; ++row) {
        destination[row] = at(row, column);
    }
}

void Rank3FloatReader::copyRow(std::size_t row, std::size_t count, float* destination) const {
    for (std::size_t column = 0; column < count; ++column) {
        destination[column] = at(row, column);
    }
}

} // namespace sonqua
