/*
 * Runs the matrix and vector products on doubles, with a term so small that any detour through
 * single precision would lose it. The outputs start at -1, so an entry that is not written shows
 * up.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Accelerate/MatrixProduct.h"
#include "Platform/Accelerate/MatrixVector.h"

namespace platform {
namespace {

TEST(DoubleProductTests, MatricesAndVectorsInDoublePrecision) {
    const std::vector<double> left{1, 2, 3, 4, 5, 6};
    const std::vector<double> right{1e-12, 1, 0, 1, 1, 0};
    std::vector<double> product(4, -1);
    multiplyMatrices(left.data(), 2, 3, right.data(), 2, product.data());
    // 1e-12 would vanish next to 3 in single precision.
    EXPECT_NEAR(product[0] - 3, 1e-12, 1e-15);
    EXPECT_EQ(product[1], 3);
    EXPECT_NEAR(product[2] - 6, 4e-12, 1e-15);
    EXPECT_EQ(product[3], 9);
    std::vector<double> column(2, -1);
    multiplyMatrixVector(left.data(), 2, 3, std::vector<double>{1, 0, 1}.data(), column.data());
    EXPECT_EQ(column, (std::vector<double>{4, 10}));
    std::vector<double> cleared(4, -1);
    // With an inner dimension of 0 each entry is an empty sum, so the old -1 values must become 0.
    multiplyMatrices(left.data(), 2, 0, right.data(), 2, cleared.data());
    EXPECT_EQ(cleared, std::vector<double>(4, 0));
}

} // namespace
} // namespace platform
