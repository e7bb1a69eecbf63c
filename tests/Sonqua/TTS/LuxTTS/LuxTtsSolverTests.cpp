/*
 * Checks the arithmetic around the flow-matching decoder: how many frames a text gets, which token
 * each frame reads, and the time steps and state update of the solver. The cases are small enough
 * to follow by hand, with limits where a duration would overflow or a token would get no frame.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsSolver.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/TTS/LuxTTS/LuxTtsError.h"

namespace sonqua {
namespace {

TEST(LuxTtsSolverTest, TheTextTakesThePromptsFramesPerTokenOverTheSpeed) {
    // 100 prompt frames over 20 tokens make 5 per token, so 30 tokens add 150; at speed 2 they add
    // 75.
    EXPECT_EQ(LuxTtsSolver::featuresLength(100, 20, 30, 1.0), 250);
    EXPECT_EQ(LuxTtsSolver::featuresLength(100, 20, 30, 2.0), 175);
    // Rounded up: 10 / 3 × 1 = 3.33 frames become 4.
    EXPECT_EQ(LuxTtsSolver::featuresLength(10, 3, 1, 1.0), 14);
    // A tiny speed saturates instead of converting an infinite or huge double.
    EXPECT_EQ(LuxTtsSolver::featuresLength(100, 20, 30, 1e-30), std::numeric_limits<std::int64_t>::max());
    // 1e-320 is a subnormal double, and 100 divided by it overflows to infinity.
    EXPECT_EQ(LuxTtsSolver::featuresLength(100, 1, 1, 1e-320), std::numeric_limits<std::int64_t>::max());
}

TEST(LuxTtsSolverTest, FramesRunThroughTheTokensAndTheRestSitOnThePadSlot) {
    // Each token gets 8 / 3 = 2 whole frames; the two left over take index 3, one past the last
    // token.
    EXPECT_EQ(LuxTtsSolver::tokensIndex(3, 8), (std::vector<std::int64_t>{0, 0, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(LuxTtsSolver::tokensIndex(2, 6), (std::vector<std::int64_t>{0, 0, 0, 1, 1, 1}));
    try {
        // 8 / 9 leaves zero frames per token, which is an error rather than an index made of
        // padding.
        LuxTtsSolver::tokensIndex(9, 8);
        FAIL() << "no error";
    } catch (const LuxTtsError& error) {
        EXPECT_EQ(error.errorCase(), LuxTtsError::Case::degenerateDuration);
        EXPECT_EQ(error.featuresLength(), 8);
        EXPECT_EQ(error.tokensCount(), 9);
    }
}

TEST(LuxTtsSolverTest, TheScheduleAndUpdateAreTheSharedFlowMatchingOnes) {
    const std::vector<double> times = LuxTtsSolver::timeSteps(4, 0.5);
    ASSERT_EQ(times.size(), 5U);
    // With shift 0.5 an even step u becomes 0.5u / (1 - 0.5u): 0.25 gives 0.125 / 0.875 = 1/7, and
    // 0.75 gives 0.375 / 0.625 = 0.6.
    EXPECT_DOUBLE_EQ(times[1], 1.0 / 7.0);
    EXPECT_DOUBLE_EQ(times[3], 0.6);
    const std::vector<double> next =
        LuxTtsSolver::anchorEulerUpdate(std::vector<double>{1.0}, std::vector<double>{2.0}, 0.0, 0.6, false);
    // x0 = 1, x1 = 3: 0.4 × 1 + 0.6 × 3.
    EXPECT_DOUBLE_EQ(next[0], 2.2);
}

} // namespace
} // namespace sonqua
