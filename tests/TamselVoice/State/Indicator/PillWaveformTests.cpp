#include "TamselVoice/State/Indicator/PillWaveform.h"

#include <chrono>
#include <cmath>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;

const platform::Clock::TimePoint waveStart{5000s};

TEST(PillWaveformTests, TheFirstStepCountsSixteenMillisecondsFromRest) {
    PillWaveform waveform;
    const auto heights = waveform.heights(0, waveStart);
    EXPECT_EQ(waveform.lastDate(), waveStart);
    EXPECT_NEAR(waveform.smoothedAmplitude(), 0.8, 1e-12);
    // The centre bar: stiffness 204.29, weight 1, so it accelerates at 204.29 * 0.8 - 7.
    const double acceleration = (std::sin(4 * 1.7 + 0.5) * 0.28 + 1) * 165 * 0.8 - 7;
    EXPECT_NEAR(waveform.bars()[4].velocity, 0.016 * acceleration, 1e-9);
    EXPECT_NEAR(waveform.bars()[4].position, 0.016 * 0.016 * acceleration, 1e-9);
    for (double height : heights) {
        EXPECT_GE(height, 3.2);
        EXPECT_LE(height, 20);
    }
}

TEST(PillWaveformTests, StepsAreBoundedToOneAndFortyMilliseconds) {
    struct StepCase {
        const char* name;
        platform::Clock::Duration gap;
        platform::Clock::Duration equivalent;
    };
    for (const StepCase& item :
         {StepCase{"the same date twice", 0ms, 1ms}, StepCase{"a later date", 500us, 1ms},
          StepCase{"a gap of seconds", 5s, 40ms}, StepCase{"an earlier date", -3s, 1ms}}) {
        PillWaveform waveform;
        PillWaveform reference;
        waveform.heights(-20, waveStart);
        reference.heights(-20, waveStart);
        waveform.heights(-20, waveStart + item.gap);
        reference.heights(-20, waveStart + item.equivalent);
        EXPECT_EQ(waveform.bars(), reference.bars()) << item.name;
    }
}

TEST(PillWaveformTests, SilenceKeepsTheBarsDownAndLoudSpeechKeepsThemWithinTwentyPoints) {
    PillWaveform quiet;
    auto date = waveStart;
    for (int frame = 0; frame < 200; ++frame) {
        for (double height : quiet.heights(-60, date)) {
            EXPECT_EQ(height, 3.2);
        }
        date += 16ms;
    }

    PillWaveform loud;
    for (int frame = 0; frame < 600; ++frame) {
        for (double height : loud.heights(-6, date)) {
            ASSERT_GE(height, 3.2);
            ASSERT_LE(height, 20);
        }
        date += 16ms;
    }
    EXPECT_NEAR(loud.smoothedAmplitude(), 1, 1e-12);
    // The centre bar settles at its weight less the constant pull: 1 - 7 / 204.29.
    EXPECT_NEAR(loud.bars()[4].position, 1 - 7 / 204.29, 0.005);
    for (const BarSpring& bar : loud.bars()) {
        EXPECT_GE(bar.position, 0);
        EXPECT_LE(bar.position, 1);
    }
}

} // namespace
} // namespace tamsel::app
