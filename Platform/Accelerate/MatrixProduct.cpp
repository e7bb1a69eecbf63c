#include "Platform/Accelerate/MatrixProduct.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "Platform/Accelerate/MatrixRoutines.h"

namespace platform {

namespace {

// Checks the dimensions against what the library can index. False when the library has nothing to do;
// an empty inner dimension has already cleared `result` then, as the product of nothing is 0.
template <class Element>
bool productNeedsLibrary(std::size_t rows, std::size_t inner, std::size_t columns, Element* result) {
    constexpr auto limit = static_cast<std::size_t>(INT_MAX);
    if (rows > limit || inner > limit || columns > limit) {
        throw std::invalid_argument("matrix dimensions must not exceed INT_MAX");
    }
    if (rows == 0 || columns == 0) {
        return false;
    }
    if (inner == 0) {
        // The library leaves `result` alone for an empty inner dimension.
        std::fill_n(result, rows * columns, Element(0));
        return false;
    }
    return true;
}

} // namespace

void multiplyMatrices(const float* left, std::size_t rows, std::size_t inner, const float* right,
                      std::size_t columns, float* result) {
    if (!productNeedsLibrary(rows, inner, columns, result)) {
        return;
    }
    const int m = static_cast<int>(rows);
    const int k = static_cast<int>(inner);
    const int n = static_cast<int>(columns);
    MatrixRoutines::shared().multiplyFloat(m, n, k, left, right, result);
}

void multiplyMatrices(const double* left, std::size_t rows, std::size_t inner, const double* right,
                      std::size_t columns, double* result) {
    if (!productNeedsLibrary(rows, inner, columns, result)) {
        return;
    }
    const int m = static_cast<int>(rows);
    const int k = static_cast<int>(inner);
    const int n = static_cast<int>(columns);
    MatrixRoutines::shared().multiplyDouble(m, n, k, left, right, result);
}

} // namespace platform
