#pragma once

#include <cstddef>

namespace platform {

// result = left · right in single precision, for dense row-major matrices: `left` is `rows` × `inner`,
// `right` is `inner` × `columns` and `result` receives `rows` × `columns`. `result` must not overlap the
// inputs. Throws std::invalid_argument for a dimension the matrix library cannot index.
void multiplyMatrices(const float* left, std::size_t rows, std::size_t inner, const float* right,
                      std::size_t columns, float* result);
// The same in double precision.
void multiplyMatrices(const double* left, std::size_t rows, std::size_t inner, const double* right,
                      std::size_t columns, double* result);

} // namespace platform
