#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Platform/ML/MultiArray.h"

// Flat arrays to and from model multi-arrays. Engines wrap the failures in errors of their own.
namespace sonqua::MultiArrayFloats {

// A new dense array of the shape holding `values` in row-major order (an empty shape holds one value).
// Throws std::invalid_argument when the count differs from the shape's, and the runtime's
// MultiArrayError for a shape it cannot allocate.
std::shared_ptr<platform::MultiArray> makeFloat32(std::vector<std::size_t> shape,
                                                  std::span<const float> values);
std::shared_ptr<platform::MultiArray> makeInt32(std::vector<std::size_t> shape,
                                                std::span<const std::int32_t> values);

// Every element in index order as a float, whatever the element type and strides: float16 widened,
// float64 rounded, int32 converted. A dense array is converted in one pass.
std::vector<float> readFloats(const platform::MultiArray& array);

} // namespace sonqua::MultiArrayFloats
