/*
 * Checks the single-precision matrix product with a small case worked by hand, a large case
 * compared with double-precision sums, and empty or oversized dimensions. The arguments run left,
 * rows, inner, right, columns, result, with all matrices row-major.
 */
#include "Platform/Accelerate/MatrixProduct.h"

#include <climits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Typed, so that the single- and double-precision forms are told apart.
const float* const noInput = nullptr;
float* const noOutput = nullptr;

using platform::multiplyMatrices;

TEST(MatrixProductTest, MultipliesRowMajorMatrices) {
    // 2 × 3 times 3 × 2.
    const std::vector<float> left{1, 2, 3, -4, 0.5f, 6};
    const std::vector<float> right{2, 1, -1, 0, 0.5f, -2};
    // The 99s show that the product overwrites its output instead of adding to it. The first entry
    // is 1·2 + 2·(-1) + 3·0.5 = 1.5.
    std::vector<float> result(4, 99);
    multiplyMatrices(left.data(), 2, 3, right.data(), 2, result.data());
    EXPECT_EQ(result, (std::vector<float>{1.5f, -5.0f, -5.5f, -16.0f}));
}

TEST(MatrixProductTest, MatchesADoublePrecisionSumAtTheProjectionsShape) {
    // One chunk of 36 rows of 1024 mel values against a 1024 × 512 projection.
    const std::size_t rows = 36;
    const std::size_t inner = 1024;
    const std::size_t columns = 512;
    std::vector<float> left(rows * inner);
    std::vector<float> right(inner * columns);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = static_cast<float>(i % 11) / 8 - 0.5f;
    }
    for (std::size_t i = 0; i < right.size(); ++i) {
        right[i] = static_cast<float>(i % 13) / 16 - 0.25f;
    }
    std::vector<float> result(rows * columns);
    multiplyMatrices(left.data(), rows, inner, right.data(), columns, result.data());
    // Strides of 7 and 31 sample 6 rows, including the last, and 17 columns. That is 102 entries,
    // since each reference sum costs 1024 products.
    for (std::size_t r = 0; r < rows; r += 7) {
        for (std::size_t c = 0; c < columns; c += 31) {
            double expected = 0;
            for (std::size_t k = 0; k < inner; ++k) {
                expected += double(left[r * inner + k]) * double(right[k * columns + c]);
            }
            ASSERT_NEAR(result[r * columns + c], expected, 1e-2) << r << ", " << c;
        }
    }
}

TEST(MatrixProductTest, EmptyDimensionsAreHandled) {
    std::vector<float> result{7, 7, 7, 7};
    multiplyMatrices(noInput, 2, 0, noInput, 2, result.data());
    EXPECT_EQ(result, (std::vector<float>{0, 0, 0, 0}));
    // With no rows or no columns there is nothing to write, so null pointers must be accepted.
    multiplyMatrices(noInput, 0, 5, noInput, 3, noOutput);
    multiplyMatrices(noInput, 3, 5, noInput, 0, noOutput);
    // The pointers are null, so the oversized row count must be refused before any element is
    // touched.
    EXPECT_THROW(multiplyMatrices(noInput, std::size_t{INT_MAX} + 1, 1, noInput, 1, noOutput),
                 std::invalid_argument);
}

} // namespace
