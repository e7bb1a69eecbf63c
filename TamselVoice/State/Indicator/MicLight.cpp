/*
 * Moves a stored value exponentially toward its target, by the time since the previous call.
 */
#include "TamselVoice/State/Indicator/MicLight.h"

#include <chrono>
#include <cmath>

namespace tamsel::app {

double MicLight::step(double target, platform::Clock::TimePoint date) {
    double dt = 0.016;
    if (lastDate_) {
        dt = std::chrono::duration<double>(date - *lastDate_).count();
        if (dt <= 0) {
            dt = 0;
        } else if (dt > 0.05) {
            dt = 0.05;
        }
    }
    lastDate_ = date;
    // From 0 toward 1, 16 ms gives 1 - exp(-0.016 / 0.06), about 0.23.
    const double tau = value_ < target ? 0.06 : 0.25;
    value_ = value_ + (target - value_) * (1 - std::exp(-dt / tau));
    return value_;
}

} // namespace tamsel::app
