#pragma once

#include <optional>

#include "Platform/Concurrency/Clock.h"

namespace tamsel::app {

// The microphone energy smoothed from one drawn frame to the next: quick to rise, slow to fall. One per
// view identity; main thread only.
class MicLight {
public:
    // Advances to the frame at `date` (continuous clock) and returns the new value. The first step counts
    // 16 ms; a pause counts at most 50 ms, a date earlier than the last one nothing.
    double step(double target, platform::Clock::TimePoint date);

    double value() const { return value_; }
    const std::optional<platform::Clock::TimePoint>& lastDate() const { return lastDate_; }

private:
    double value_ = 0;
    std::optional<platform::Clock::TimePoint> lastDate_;
};

} // namespace tamsel::app
