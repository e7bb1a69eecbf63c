/*
 * Checks a shifted time grid and one anchored Euler step against hand-worked values. Time runs
 * from noise at 0 to data at 1, and the step is tested both in a form that returns a new vector
 * and in one that overwrites its state.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Numerics/AnchoredEulerStep.h"
#include "Sonqua/Shared/Numerics/ShiftedTimeSchedule.h"

namespace sonqua {
namespace {

TEST(ShiftedTimeScheduleTest, AShiftBelowOnePacksTheStepsTowardsTheNoiseEnd) {
    const std::vector<double> times = shiftedTimeSchedule(4, 0.5);
    // The values fit s*t / (1 + (s - 1)*t) over the uniform t = j/4: with s = 0.5, t = 0.25 gives
    // 0.125 / 0.875 = 1/7.
    const std::vector<double> expected{0.0, 1.0 / 7.0, 1.0 / 3.0, 0.6, 1.0};
    ASSERT_EQ(times.size(), expected.size());
    for (std::size_t j = 0; j < times.size(); ++j) {
        EXPECT_DOUBLE_EQ(times[j], expected[j]) << j;
    }
    // Shift 1 is the plain uniform grid; no steps leave only the start.
    EXPECT_EQ(shiftedTimeSchedule(2, 1.0), (std::vector<double>{0.0, 0.5, 1.0}));
    EXPECT_EQ(shiftedTimeSchedule(0, 0.5), (std::vector<double>{0.0}));
}

TEST(AnchoredEulerStepTest, MixesTheNoiseAndDataEstimatesAndLandsOnTheDataAtTheLastStep) {
    const std::vector<double> x{1.0, -2.0};
    const std::vector<double> v{4.0, 1.0};
    // x1 = x + 0.75 v = (4, -1.25); x0 = x - 0.25 v = (0, -2.25); at tNext 0.5 the mean of both.
    const std::vector<double> mid = anchoredEulerStep(x, v, 0.25, 0.5, false);
    EXPECT_DOUBLE_EQ(mid[0], 2.0);
    EXPECT_DOUBLE_EQ(mid[1], -1.75);
    // With the last flag set the result is x1 itself, so the tNext of 0.5 no longer matters.
    const std::vector<double> last = anchoredEulerStep(x, v, 0.25, 0.5, true);
    EXPECT_DOUBLE_EQ(last[0], 4.0);
    EXPECT_DOUBLE_EQ(last[1], -1.25);

    std::vector<float> state{1.0f, -2.0f};
    // The velocity may be longer than the state, and its extra 99 leaves both results unchanged.
    const std::vector<float> velocity{4.0f, 1.0f, 99.0f};
    anchoredEulerStepInPlace(state, velocity, 0.25f, 0.5f, false);
    EXPECT_FLOAT_EQ(state[0], 2.0f);
    EXPECT_FLOAT_EQ(state[1], -1.75f);
    EXPECT_THROW(anchoredEulerStep(x, std::vector<double>{1.0}, 0.0, 1.0, false), std::invalid_argument);
}

} // namespace
} // namespace sonqua
