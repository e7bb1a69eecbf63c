#include "Platform/Accelerate/MatrixVector.h"

#include <climits>
#include <stdexcept>

#include "Platform/Accelerate/MatrixRoutines.h"

namespace platform {

namespace {

// Checks the dimensions against what the library can index. False when the library has nothing to do;
// an empty row has already cleared `result` then, as the product of nothing is 0.
template <class Element> bool productNeedsLibrary(std::size_t rows, std::size_t columns, Element* result) {
    if (rows > static_cast<std::size_t>(INT_MAX) || columns > static_cast<std::size_t>(INT_MAX)) {
        throw std::invalid_argument("matrix dimensions must not exceed INT_MAX");
    }
    if (rows == 0) {
        return false;
    }
    if (columns == 0) {
        // The library leaves `result` alone for an empty row.
        for (std::size_t row = 0; row < rows; ++row) {
            result[row] = 0;
        }
        return false;
    }
    return true;
}

} // namespace

void multiplyMatrixVector(const float* matrix, std::size_t rows, std::size_t columns, const float* vector,
                          float* result) {
    if (!productNeedsLibrary(rows, columns, result)) {
        return;
    }
    const int m = static_cast<int>(rows);
    const int n = static_cast<int>(columns);
    MatrixRoutines::shared().multiplyVectorFloat(m, n, matrix, vector, result);
}

void multiplyMatrixVector(const double* matrix, std::size_t rows, std::size_t columns, const double* vector,
                          double* result) {
    if (!productNeedsLibrary(rows, columns, result)) {
        return;
    }
    const int m = static_cast<int>(rows);
    const int n = static_cast<int>(columns);
    MatrixRoutines::shared().multiplyVectorDouble(m, n, matrix, vector, result);
}

} // namespace platform
