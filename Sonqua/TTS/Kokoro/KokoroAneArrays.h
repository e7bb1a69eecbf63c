#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Platform/ML/MultiArray.h"

// The arrays of the Kokoro stage chain: every one dense, row-major, zero-filled, starting on a 64-byte
// boundary and followed by 16384 zero bytes, so each stage gets contiguous input whatever the previous
// stage's output looked like.
namespace sonqua::KokoroAneArrays {

using Shape = std::vector<std::size_t>;

// The runtime's MultiArrayError for a shape beyond its limits.
std::shared_ptr<platform::MultiArray> makeArray(const Shape& shape, platform::MultiArrayDataType dataType);

// The values in order, float16 by conversion (round to nearest). std::invalid_argument when their
// number is not the shape's element count.
std::shared_ptr<platform::MultiArray> int32Array(const Shape& shape, std::span<const std::int32_t> values);
std::shared_ptr<platform::MultiArray> float16Array(const Shape& shape, std::span<const float> values);
std::shared_ptr<platform::MultiArray> float32Array(const Shape& shape, std::span<const float> values);

// A dense copy of `source`'s elements in index order, in the new element type. std::invalid_argument
// when the source does not hold the shape's element count.
std::shared_ptr<platform::MultiArray> float16Array(const Shape& shape, const platform::MultiArray& source);
std::shared_ptr<platform::MultiArray> float32Array(const Shape& shape, const platform::MultiArray& source);

// Every element in index order as a float.
std::vector<float> readFloats(const platform::MultiArray& array);

// Whether the elements lie row-major without gaps (dimensions of size 0 or 1 have any stride).
bool isDense(const platform::MultiArray& array);

} // namespace sonqua::KokoroAneArrays
