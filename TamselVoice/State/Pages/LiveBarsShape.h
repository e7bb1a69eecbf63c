#pragma once

#include <array>

#include "Platform/Concurrency/Clock.h"
#include "TamselVoice/State/Indicator/PillWaveform.h"

namespace tamsel::app {

// The live meeting's level bars: the dictation waveform's nine bars at 0.8 of their height (2.56 to 16
// points), 2 wide and 2 apart in a box 34 wide and 16 high.
struct LiveBarsShape {
    static constexpr double scale = 0.8;
    static constexpr double barWidth = 2;
    static constexpr double gap = 2;
    static constexpr double boxHeight = 16;
    static constexpr double boxWidth = PillWaveform::barCount * barWidth + (PillWaveform::barCount - 1) * gap;
    // Frames come at most this often.
    static constexpr int frameIntervalMs = 1000 / 30;

    static std::array<double, PillWaveform::barCount> heights(PillWaveform& waveform, float level,
                                                              platform::Clock::TimePoint date);
};

} // namespace tamsel::app
