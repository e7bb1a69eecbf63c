#pragma once

#include <cstddef>

namespace platform {

// result = matrix · vector in single precision, for a dense row-major matrix of `rows` × `columns`;
// `vector` holds `columns` values and `result` receives `rows`. `result` must not overlap the inputs.
// Throws std::invalid_argument for a dimension the matrix library cannot index.
void multiplyMatrixVector(const float* matrix, std::size_t rows, std::size_t columns, const float* vector,
                          float* result);
// The same in double precision.
void multiplyMatrixVector(const double* matrix, std::size_t rows, std::size_t columns, const double* vector,
                          double* result);

} // namespace platform
