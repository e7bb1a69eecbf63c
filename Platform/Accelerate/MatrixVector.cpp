#include "Platform/Accelerate/MatrixVector.h"

#include <climits>
#include <stdexcept>

#include <cblas.h>

#include "Platform/Accelerate/Internal/OneMatrixThread.h"

namespace platform {

void multiplyMatrixVector(const float* matrix, std::size_t rows, std::size_t columns, const float* vector,
                          float* result) {
    if (rows > static_cast<std::size_t>(INT_MAX) || columns > static_cast<std::size_t>(INT_MAX)) {
        throw std::invalid_argument("matrix dimensions must not exceed INT_MAX");
    }
    if (rows == 0) {
        return;
    }
    if (columns == 0) {
        // The library leaves `result` alone for an empty row; the product of nothing is 0.
        for (std::size_t row = 0; row < rows; ++row) {
            result[row] = 0;
        }
        return;
    }
    internal::useOneMatrixThread();
    const int m = static_cast<int>(rows);
    const int n = static_cast<int>(columns);
    cblas_sgemv(CblasRowMajor, CblasNoTrans, m, n, 1.0f, matrix, n, vector, 1, 0.0f, result, 1);
}

} // namespace platform
