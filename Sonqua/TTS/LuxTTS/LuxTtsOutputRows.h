#pragma once

#include <cstddef>
#include <string>

#include "Platform/ML/MultiArray.h"

namespace sonqua {

// Copies the first `rowLength` values of rows 0 … rowCount − 1 of a model output into `destination`
// (rowCount × rowLength floats, row after row). The output must be a float32 array of rank ≥ 2 whose last
// stride is 1, whose last dimension holds at least rowLength and whose second-to-last at least rowCount;
// rows are read at multiples of the second-to-last stride with every leading index 0, so padded rows are
// fine. Any other layout throws LuxTtsError::inferenceFailed for `stage` naming the shape, strides and
// element type found.
void copyLuxTtsOutputRows(const platform::MultiArray& output, float* destination, std::size_t rowCount,
                          std::size_t rowLength, const std::string& stage);

} // namespace sonqua
