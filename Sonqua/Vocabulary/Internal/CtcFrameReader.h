#pragma once

#include <cstddef>
#include <vector>

#include "Platform/ML/MultiArray.h"

namespace sonqua {

// Where element (frame t, class c) of a CTC output array lies.
enum class CtcFrameLayout {
    // [1, frames, classes], read at [0, t, c].
    frameMajor,
    // [1, classes, 1, frames], read at [0, c, 0, t].
    classMajor,
};

// Every frame of `array` as a row of floats, read through the array's strides and element type.
// The array must have the layout's rank (3 or 4); no frames or no classes give no rows.
std::vector<std::vector<float>> readCtcFrames(const platform::MultiArray& array, CtcFrameLayout layout);

} // namespace sonqua
