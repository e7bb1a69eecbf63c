#pragma once

#include <cstddef>
#include <vector>

#include "Platform/ML/MultiArray.h"

namespace sonqua {

// Reading the chunked diarizer's and CAM++'s model outputs as floats.
struct ModelOutputFloats {
    ModelOutputFloats() = delete;

    // The elements with linear indexes 0 … count − 1, in row-major order: one block copy for a dense
    // float32 array, element by element (converted) otherwise. `count` must not exceed the array's.
    static std::vector<float> leading(const platform::MultiArray& array, std::size_t count);
    static std::vector<float> all(const platform::MultiArray& array) { return leading(array, array.count()); }
};

} // namespace sonqua
