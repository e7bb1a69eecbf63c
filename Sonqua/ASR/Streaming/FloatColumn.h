#pragma once

#include <cstddef>
#include <memory>

#include "Platform/ML/MultiArray.h"

namespace sonqua {

// One column of a network's float output, element [0, i, column, 0 …] for every row i of an array of
// rank 3 or more, as the [1, rows, 1] float32 input of the next network: an encoder frame for the joint
// network, a time step of the prediction network's output. The caller has checked that the array is
// float32 or float16, its first dimension at least 1 and `column` inside its third.
struct FloatColumn {
    // The column as a view of the array's own storage, where the layout allows it (float32 elements side
    // by side: one row, or a row stride of 1); nothing otherwise.
    static std::shared_ptr<platform::MultiArray> view(const platform::MultiArray& array, std::size_t column);
    // The view where the layout allows it, else a float32 copy (float16 widened).
    static std::shared_ptr<platform::MultiArray> of(const platform::MultiArray& array, std::size_t column);
};

} // namespace sonqua
