#pragma once

#include <cstddef>

#include "Platform/ML/MultiArray.h"
#include "Platform/ML/Onnx/OnnxApi.h"

namespace platform::onnx {

// The one copy an array costs when its layout or element type does not fit the graph's: every element
// converted once between the array (any strides, its own type) and a dense buffer of the graph's type.
// Floats convert among float16, float32 and float64 (to the nearest, ties to even); integers between
// int32 and int64.

// Fills `destination`, dense and of `graphType`, from `source`.
void copyToTensor(const MultiArray& source, ElementType graphType, std::byte* destination);
// Fills `destination` from `source`, dense and of `graphType`, of the same shape. Returns false, with
// `destination` partly written, when an int64 value does not fit int32.
bool copyFromTensor(const std::byte* source, ElementType graphType, MultiArray& destination);

} // namespace platform::onnx
