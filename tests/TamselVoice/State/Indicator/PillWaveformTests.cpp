/*
 * Feeds a PillWaveform one level in decibels and one made-up date per frame, then checks the bar
 * heights and the springs behind them. Each heights() call smooths the level into an amplitude,
 * takes its time step from the date of the call before, and moves the bars by that step, so a
 * result depends on the whole sequence of calls. Tests of the spring arithmetic read bars(),
 * because the heights also carry a flicker that follows the date.
 */
#include "TamselVoice/State/Indicator/PillWaveform.h"

#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;

const platform::Clock::TimePoint waveStart{5000s};

TEST(PillWaveformTests, TheFirstStepCountsSixteenMillisecondsFromRest) {
    PillWaveform waveform;
    const auto heights = waveform.heights(0, waveStart);
    EXPECT_EQ(waveform.lastDate(), waveStart);
    // Level 0 aims at amplitude 1, and a step covers 80% of what is left: 0 + 0.8 * (1 - 0) = 0.8.
    EXPECT_NEAR(waveform.smoothedAmplitude(), 0.8, 1e-12);
    // The centre bar: stiffness 204.29, weight 1, so it accelerates at 204.29 * 0.8 - 7.
    const double acceleration = (std::sin(4 * 1.7 + 0.5) * 0.28 + 1) * 165 * 0.8 - 7;
    // The acceleration is about 156.43, which gives a velocity of 0.016 * 156.43 = 2.503.
    EXPECT_NEAR(waveform.bars()[4].velocity, 0.016 * acceleration, 1e-9);
    // The position moves with the velocity just updated, not the one before the step: 0.016 *
    // 2.503 = 0.040. Using the old velocity would leave the bar at 0 here.
    EXPECT_NEAR(waveform.bars()[4].position, 0.016 * 0.016 * acceleration, 1e-9);
    for (double height : heights) {
        EXPECT_GE(height, 3.2);
        EXPECT_LE(height, 20);
    }
}

// Both waveforms take the same first step, then one gets the odd gap and the other the gap it
// should count as. The bars must match exactly, so a gap of 5 s moves them just as 40 ms does, and
// a date 3 s in the past still moves them forward by 1 ms.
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
        // Compares springs rather than heights: the two calls carry different dates, so their
        // flicker may differ even when the springs agree.
        EXPECT_EQ(waveform.bars(), reference.bars()) << item.name;
    }
}

TEST(PillWaveformTests, SilenceKeepsTheBarsDownAndLoudSpeechKeepsThemWithinTwentyPoints) {
    PillWaveform quiet;
    auto date = waveStart;
    for (int frame = 0; frame < 200; ++frame) {
        for (double height : quiet.heights(-60, date)) {
            // An exact comparison: with no amplitude the constant pull of 7 would drag the springs
            // below rest, so they have to be held at 0 for the height to stay at its minimum.
            EXPECT_EQ(height, 3.2);
        }
        date += 16ms;
    }

    // A new waveform starts from rest, so nothing carries over from the quiet one although the
    // dates run on.
    PillWaveform loud;
    for (int frame = 0; frame < 600; ++frame) {
        for (double height : loud.heights(-6, date)) {
            ASSERT_GE(height, 3.2);
            ASSERT_LE(height, 20);
        }
        date += 16ms;
    }
    // Already at -6 dB the amplitude reaches its ceiling of 1; full scale is not needed.
    EXPECT_NEAR(loud.smoothedAmplitude(), 1, 1e-12);
    // The centre bar settles at its weight less the constant pull: 1 - 7 / 204.29.
    EXPECT_NEAR(loud.bars()[4].position, 1 - 7 / 204.29, 0.005);
    // The damping ratios are all below 1, so a free spring would overshoot its target. The
    // position has to be clamped to 0..1 for the heights to stay in range.
    for (const BarSpring& bar : loud.bars()) {
        EXPECT_GE(bar.position, 0);
        EXPECT_LE(bar.position, 1);
    }
}

TEST(PillWaveformTests, EachBarHasItsOwnStiffnessDampingAndShape) {
    struct BarCase {
        double stiffness;
        double damping;
        double weight;
    };
    // Bars 0 to 8, to the precision they are usually quoted at.
    const std::array<BarCase, PillWaveform::barCount> table{{{187.15, 0.34, 0.72},
                                                             {202.35, 0.4295, 0.8101},
                                                             {133.23, 0.2208, 0.8902},
                                                             {135.84, 0.4094, 0.9569},
                                                             {204.29, 0.3667, 1},
                                                             {184.04, 0.2349, 0.9569},
                                                             {120.8, 0.4532, 0.8902},
                                                             {157.35, 0.2942, 0.8101},
                                                             {211.17, 0.2879, 0.72}}};
    PillWaveform waveform;
    waveform.heights(0, waveStart);
    // A copy, since the second heights() call changes the bars and the check below needs the state
    // after the first step.
    const std::array<BarSpring, PillWaveform::barCount> first = waveform.bars();
    waveform.heights(0, waveStart + 16ms);
    // Level 0 dB: the amplitude is 0.8 after the first step and 0.96 after the second.
    for (std::size_t index = 0; index < PillWaveform::barCount; ++index) {
        const BarCase& bar = table[index];
        // From rest there is no spring extension or damping yet. Bar 0: 0.016 * (187.15 * 0.8 *
        // 0.72 - 7) = 1.613.
        const double velocity = 0.016 * (bar.stiffness * 0.8 * bar.weight - 7);
        EXPECT_NEAR(first[index].velocity, velocity, 1e-3) << "bar " << index;
        // Damping is a ratio of the critical value 2 * sqrt(stiffness). Bar 0: 187.15 * (0.6912 -
        // 0.0258) - 15.0 - 7 = 102.5, so its velocity grows from 1.613 to about 3.253.
        const double acceleration = bar.stiffness * (0.96 * bar.weight - first[index].position) -
                                    bar.damping * 2 * std::sqrt(bar.stiffness) * velocity - 7;
        EXPECT_NEAR(waveform.bars()[index].velocity, velocity + 0.016 * acceleration, 2e-3)
            << "bar " << index;
    }
}

TEST(PillWaveformTests, FramesGiveTheBarsTheirOwnFlicker) {
    struct FrameCase {
        platform::Clock::Duration date;
        float level;
        std::array<double, PillWaveform::barCount> heights;
    };
    // From rest, one second after the clock's origin so that the flicker's phase is small; the fifth frame
    // comes 100 ms late (counted as 40 ms), the sixth 1 ms after it.
    const std::vector<FrameCase> frames{
        {1000ms,
         0,
         {3.416757, 3.730992, 3.537305, 3.497466, 3.763981, 3.761156, 3.536106, 3.417340, 3.532853}},
        {1016ms,
         0,
         {3.854832, 4.763472, 4.224279, 4.078215, 4.930871, 4.932585, 4.211820, 3.879879, 4.235109}},
        {1032ms,
         -12,
         {4.474061, 6.149972, 5.197670, 4.868185, 6.605868, 6.630828, 5.158394, 4.570808, 5.264921}},
        {1048ms,
         -12,
         {5.227398, 7.730348, 6.377627, 5.789834, 8.654968, 8.730388, 6.296375, 5.461256, 6.554547}},
        {1148ms,
         -30,
         {7.159533, 9.804351, 8.561285, 7.309856, 13.428102, 13.545721, 8.522414, 8.419311, 10.104636}},
        {1149ms,
         -60,
         {7.207029, 9.856408, 8.617323, 7.350356, 13.536202, 13.660355, 8.577333, 8.490301, 10.186880}},
    };
    // One waveform lives through all the frames, so their order matters and an error in an early
    // frame shows in the later ones. The heights still rise in the last two frames, though the
    // level drops to -30 and -60, because the bars keep their velocity.
    PillWaveform waveform;
    for (const FrameCase& frame : frames) {
        const auto heights = waveform.heights(frame.level, platform::Clock::TimePoint(frame.date));
        for (std::size_t index = 0; index < PillWaveform::barCount; ++index) {
            EXPECT_NEAR(heights[index], frame.heights[index], 1e-5)
                << "bar " << index << " at " << frame.date.count() << " ns";
        }
    }
}

} // namespace
} // namespace tamsel::app
