#pragma once

#include "Platform/ML/MultiArray.h"

namespace sonqua {

// Sets every element to `value`: one pass over the bytes when the elements fill their
// buffer without gaps (a clear for zero, a typed fill for int32, float32 and float64),
// else element by element, leaving any padding as it was.
void resetData(platform::MultiArray& array, double value);
// Makes every element of `array` equal the element of `source` with the same index: one
// block move when element type, shape and strides agree and `array` has no gaps, else
// element by element in index order. `source` must have at least as many elements
// (MultiArrayError otherwise, with `array` unchanged).
void copyData(platform::MultiArray& array, const platform::MultiArray& source);
// Touches the first and last element so their pages are resident before a model runs.
void prefetchToNeuralEngine(const platform::MultiArray& array);

} // namespace sonqua
