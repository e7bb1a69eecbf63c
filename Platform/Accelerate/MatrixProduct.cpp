#include "Platform/Accelerate/MatrixProduct.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include <cblas.h>

#include "Platform/Accelerate/Internal/OneMatrixThread.h"

namespace platform {

void multiplyMatrices(const float* left, std::size_t rows, std::size_t inner, const float* right,
                      std::size_t columns, float* result) {
    constexpr auto limit = static_cast<std::size_t>(INT_MAX);
    if (rows > limit || inner > limit || columns > limit) {
        throw std::invalid_argument("matrix dimensions must not exceed INT_MAX");
    }
    if (rows == 0 || columns == 0) {
        return;
    }
    if (inner == 0) {
        // The library leaves `result` alone for an empty inner dimension; the product of nothing is 0.
        std::fill_n(result, rows * columns, 0.0f);
        return;
    }
    internal::useOneMatrixThread();
    const int m = static_cast<int>(rows);
    const int k = static_cast<int>(inner);
    const int n = static_cast<int>(columns);
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, 1.0f, left, k, right, n, 0.0f, result, n);
}

} // namespace platform
