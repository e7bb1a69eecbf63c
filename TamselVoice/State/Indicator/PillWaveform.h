#pragma once

#include <array>
#include <optional>

#include "Platform/Concurrency/Clock.h"

namespace tamsel::app {

// One bar's damped spring: its normalised height (0 to 1) and its velocity per second.
struct BarSpring {
    double position = 0;
    double velocity = 0;

    friend bool operator==(const BarSpring&, const BarSpring&) = default;
};

// The nine bars that bounce with the microphone level while the user dictates. The level sets one
// smoothed amplitude; each bar is a spring of its own chasing its share of it, with a flicker of its own,
// so the bars move independently. One per view identity and listening episode; main thread only.
class PillWaveform {
public:
    static constexpr std::size_t barCount = 9;
    static constexpr double minimumHeight = 3.2;
    static constexpr double maximumHeight = 20;

    // Advances the model to the frame at `date` (continuous clock) with the level in dB, and returns the
    // nine bar heights in points, each in 3.2 to 20. The first step counts 16 ms; a step counts at least
    // 1 ms and at most 40 ms.
    std::array<double, barCount> heights(float level, platform::Clock::TimePoint date);

    const std::array<BarSpring, barCount>& bars() const { return bars_; }
    double smoothedAmplitude() const { return smoothedAmplitude_; }
    const std::optional<platform::Clock::TimePoint>& lastDate() const { return lastDate_; }

private:
    std::array<BarSpring, barCount> bars_{};
    double smoothedAmplitude_ = 0;
    std::optional<platform::Clock::TimePoint> lastDate_;
};

} // namespace tamsel::app
