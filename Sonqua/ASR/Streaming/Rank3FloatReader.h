#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/ML/MultiArray.h"

namespace sonqua {

// Reads element [0, i, j] of a rank-3 float32 or float16 model output through the strides the
// array reports, so non-contiguous outputs read correctly. The caller keeps the array alive.
class Rank3FloatReader {
public:
    // Whether `array` is rank 3 with a first dimension of at least 1 and a float element type.
    static bool canRead(const platform::MultiArray& array);

    // `array` must pass canRead.
    explicit Rank3FloatReader(const platform::MultiArray& array);

    std::size_t rows() const { return rows_; }
    std::size_t columns() const { return columns_; }

    float at(std::size_t row, std::size_t column) const {
        const std::size_t offset = row * rowStride_ + column * columnStride_;
        return floats_ ? floats_[offset] : halfAt(offset);
    }

    // Writes column `column` of rows [0, count) to destination[0 … count − 1].
    void copyColumn(std::size_t column, std::size_t count, float* destination) const;
    // Writes row `row` of columns [0, count) to destination[0 … count − 1].
    void copyRow(std::size_t row, std::size_t count, float* destination) const;

private:
    float halfAt(std::size_t offset) const;

    const float* floats_ = nullptr;
    const std::uint16_t* halves_ = nullptr;
    std::size_t rows_ = 0;
    std::size_t columns_ = 0;
    std::size_t rowStride_ = 0;
    std::size_t columnStride_ = 0;
};

} // namespace sonqua
