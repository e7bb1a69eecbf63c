/*
 * Checks two vector helpers on values worked out by hand, with most weight on the inputs where
 * plain arithmetic breaks down: zero length, NaN, empty lists and exponents beyond the range of
 * float.
 */
#include "Sonqua/Diarizer/VDSPOperations.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

TEST(VDSPOperationsTest, L2NormalizeScalesToUnitLengthAndKeepsZeroAndEmptyVectors) {
    const std::vector<float> unit = VDSPOperations::l2Normalize(std::vector<float>{3, 4});
    ASSERT_EQ(unit.size(), 2u);
    EXPECT_FLOAT_EQ(unit[0], 0.6f);
    EXPECT_FLOAT_EQ(unit[1], 0.8f);
    // The floor under the length keeps the scale finite.
    EXPECT_EQ(VDSPOperations::l2Normalize(std::vector<float>{0, 0, 0}), (std::vector<float>{0, 0, 0}));
    EXPECT_TRUE(VDSPOperations::l2Normalize({}).empty());
    // Far below the floor, values are scaled by 1e12 rather than divided by their tiny length.
    const std::vector<float> tiny = VDSPOperations::l2Normalize(std::vector<float>{1e-20f, 0});
    EXPECT_FLOAT_EQ(tiny[0], 1e-8f);
}

// One NaN makes the computed length NaN, so the finite entries are lost along with it.
TEST(VDSPOperationsTest, L2NormalizeOfANaNGivesNaNEverywhere) {
    const std::vector<float> result = VDSPOperations::l2Normalize(std::vector<float>{1, std::nanf(""), 2});
    ASSERT_EQ(result.size(), 3u);
    for (const float value : result) {
        EXPECT_TRUE(std::isnan(value));
    }
}

TEST(VDSPOperationsTest, LogSumExpShiftsByTheLargestValue) {
    EXPECT_FLOAT_EQ(VDSPOperations::logSumExp(std::vector<float>{-3.5f}), -3.5f);
    EXPECT_NEAR(VDSPOperations::logSumExp(std::vector<float>{0, 0}), 0.693147f, 1e-6f);
    // exp(1000) overflows a float, so the largest value is taken out first: 1000 + ln(2) =
    // 1000.693. Below, exp(-1000) would underflow to zero, while the shift gives -1000 + ln(3) =
    // -998.901.
    EXPECT_NEAR(VDSPOperations::logSumExp(std::vector<float>{1000, 1000}), 1000.693147f, 1e-3f);
    EXPECT_NEAR(VDSPOperations::logSumExp(std::vector<float>{-1000, -1000, -1000}), -998.901388f, 1e-3f);
    // An empty sum is zero, and its logarithm is minus infinity.
    EXPECT_EQ(VDSPOperations::logSumExp({}), -std::numeric_limits<float>::infinity());
}

} // namespace
} // namespace sonqua
