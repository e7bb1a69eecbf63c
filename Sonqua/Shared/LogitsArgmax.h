#pragma once

#include <cstddef>
#include <vector>

namespace platform {
class MultiArray;
}

namespace sonqua::LogitsArgmax {

// For each of the first `frames` frames of [1, F, V] logits (frames apart by the array's axis-1 stride,
// tokens by its axis-2 stride) the index of the largest of the V scores. The first of equal maxima
// wins; a NaN never wins, and a frame with nothing but NaN gives 0. Float16 scores are widened in one
// pass per frame. `frames` beyond F are not read. Throws std::invalid_argument for an array that is not
// of rank 3 or has no token axis.
std::vector<int> argmaxPerFrame(const platform::MultiArray& logits, std::size_t frames);

// The index, in row-major order, of the largest of all the array's scores (one decoding step's logits,
// whatever their shape), with the same rules. Throws std::invalid_argument for an empty array.
int argmaxOfAll(const platform::MultiArray& logits);

} // namespace sonqua::LogitsArgmax
