#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Platform/ML/MultiArray.h"

namespace sonqua::Supertonic3MultiArray {

// A dense array of the shape holding the values in row-major order (an empty shape holds one). Throws
// Supertonic3Error invalidTensorShape (stage "makeFloat32" or "makeInt32", expected "128 (shape [1,
// 128])", got "127") when the counts differ; the runtime's error when it cannot allocate the shape.
std::shared_ptr<platform::MultiArray> makeFloat32(std::span<const float> values,
                                                  const std::vector<std::int64_t>& shape);
std::shared_ptr<platform::MultiArray> makeInt32(std::span<const std::int32_t> values,
                                                const std::vector<std::int64_t>& shape);

// Every element as a float in index order, whatever the element type and strides.
std::vector<float> extractFloats(const platform::MultiArray& array);

} // namespace sonqua::Supertonic3MultiArray
