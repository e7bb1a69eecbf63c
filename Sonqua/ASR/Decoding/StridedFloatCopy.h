#pragma once

#include <cstddef>

namespace sonqua {

// Copies `count` floats, each side stepping by its own stride in elements (the BLAS scopy
// operation). With both strides 1 it is one overlap-safe block move.
void stridedFloatCopy(const float* source, std::size_t sourceStride, float* destination,
                      std::size_t destinationStride, std::size_t count);

} // namespace sonqua
