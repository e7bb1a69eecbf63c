/*
 * Checks how MicLight moves toward its input from one step to the next, with dates passed in by
 * the test.
 */
#include "TamselVoice/State/Indicator/MicLight.h"

#include <chrono>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;

const platform::Clock::TimePoint micStart{1000s};

TEST(MicLightTests, RisesQuicklyAndFallsSlowly) {
    MicLight light;
    // The first step counts 16 ms.
    EXPECT_NEAR(light.step(1, micStart), 0.2341, 0.0001);

    MicLight full;
    auto date = micStart;
    for (int frame = 0; frame < 100; ++frame) {
        full.step(1, date);
        date += 50ms;
    }
    // Exact equality holds: a hundred 50 ms steps bring the value to 1 itself, not just near it.
    ASSERT_EQ(full.value(), 1.0);
    EXPECT_NEAR(1 - full.step(0, *full.lastDate() + 16ms), 0.0620, 0.0001);
}

TEST(MicLightTests, APauseCountsFiftyMillisecondsAndAnEarlierDateNothing) {
    MicLight paused;
    paused.step(0, micStart);
    MicLight brief;
    brief.step(0, micStart);
    EXPECT_EQ(paused.step(1, micStart + 5s), brief.step(1, micStart + 50ms));

    // An earlier date leaves the value alone, yet it still becomes lastDate.
    const double before = paused.value();
    EXPECT_EQ(paused.step(0, micStart), before);
    EXPECT_EQ(paused.lastDate(), micStart);
}

} // namespace
} // namespace tamsel::app
