#pragma once

#include <memory>

#include "Platform/ML/MultiArray.h"

namespace platform {

// Copies every element of `source` into the element of `destination` with the same index,
// each array through its own strides; padding in the destination is left alone. The two
// must have the same shape and element type (MultiArrayError otherwise) and must not overlap.
void copyElements(const MultiArray& source, MultiArray& destination);

// A new array with dense strides holding the same elements.
std::shared_ptr<MultiArray> cloneMultiArray(const MultiArray& source);

} // namespace platform
