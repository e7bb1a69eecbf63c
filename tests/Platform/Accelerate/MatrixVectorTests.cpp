/*
 * Checks the single-precision product of a row-major matrix and a vector, by hand on a small case
 * and against double-precision sums on a 128 × 257 one. The last test covers a matrix without
 * columns or without rows.
 */
#include "Platform/Accelerate/MatrixVector.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// Typed, so that the single- and double-precision forms are told apart.
const float* const noMatrix = nullptr;
float* const noResult = nullptr;

using platform::multiplyMatrixVector;

TEST(MatrixVectorTest, MultipliesARowMajorMatrixByAVector) {
    // 2 × 3, row-major.
    const std::vector<float> matrix{1, 2, 3, -4, 0.5f, 6};
    const std::vector<float> vector{2, -1, 0.5f};
    std::vector<float> result{99, 99};
    multiplyMatrixVector(matrix.data(), 2, 3, vector.data(), result.data());
    EXPECT_EQ(result, (std::vector<float>{1.5f, -5.5f}));
}

TEST(MatrixVectorTest, MatchesADoublePrecisionSumAtTheMelFrontEndsShape) {
    const std::size_t rows = 128;
    const std::size_t columns = 257;
    std::vector<float> matrix(rows * columns);
    std::vector<float> vector(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        vector[c] = static_cast<float>(c % 7) - 3;
        for (std::size_t r = 0; r < rows; ++r) {
            // The entries are quarters from 0 to 1 and the vector holds whole numbers from -3 to
            // 3. The sums therefore stay exact in single precision, well inside the tolerance
            // below.
            matrix[r * columns + c] = static_cast<float>((r + 2 * c) % 5) / 4;
        }
    }
    std::vector<float> result(rows);
    multiplyMatrixVector(matrix.data(), rows, columns, vector.data(), result.data());
    for (std::size_t r = 0; r < rows; ++r) {
        double expected = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            expected += double(matrix[r * columns + c]) * double(vector[c]);
        }
        ASSERT_NEAR(result[r], expected, 1e-3) << r;
    }
}

TEST(MatrixVectorTest, EmptyRowsGiveZeros) {
    std::vector<float> result{7, 7, 7};
    // Three rows without columns are three empty sums, so the 7s must be replaced although there
    // is nothing to read.
    multiplyMatrixVector(noMatrix, 3, 0, noMatrix, result.data());
    EXPECT_EQ(result, (std::vector<float>{0, 0, 0}));
    // No rows means no output, so even the result pointer may be null.
    multiplyMatrixVector(noMatrix, 0, 5, noMatrix, noResult);
}

} // namespace
