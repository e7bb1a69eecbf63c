/*
 * Advances a small spring simulation by one frame per call: the decibel level becomes a target
 * from 0 to 1, that is smoothed into one amplitude, and each bar's spring then moves towards its
 * weighted share. Springs, amplitude and last frame time carry over between calls, so a second
 * call for the same frame moves the bars again. The flicker scales only the returned heights and
 * never feeds back into the springs.
 */
#include "TamselVoice/State/Indicator/PillWaveform.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tamsel::app {
namespace {

double waveformClampUnit(double value) {
    if (value <= 0) {
        return 0;
    }
    return value > 1 ? 1 : value;
}

} // namespace

std::array<double, PillWaveform::barCount> PillWaveform::heights(float level,
                                                                 platform::Clock::TimePoint date) {
    double dt = 0.016;
    if (lastDate_) {
        // Limiting the step keeps the stiff springs stable after a stall: a 500 ms gap advances
        // them by 40 ms.
        dt = std::chrono::duration<double>(date - *lastDate_).count();
        if (dt <= 0.001) {
            dt = 0.001;
        } else if (dt > 0.04) {
            dt = 0.04;
        }
    }
    lastDate_ = date;
    // The flicker's phase; any fixed origin of the clock serves.
    const double t = std::chrono::duration<double>(date.time_since_epoch()).count();

    // -48 dB or less gives 0 and -12 dB or more gives 1; -30 dB gives 18 / 36 = 0.5.
    const double target = waveformClampUnit((static_cast<double>(level) + 48) / 36);
    const double carry = 1 - 0.8;
    // The smoothing works per call, whatever dt is: from 0 with a target of 0.5 it goes to 0.4,
    // then 0.48.
    smoothedAmplitude_ = waveformClampUnit(0.8 * target + carry * smoothedAmplitude_);
    const double amplitude = smoothedAmplitude_;

    std::array<double, barCount> result{};
    for (std::size_t index = 0; index < barCount; ++index) {
        const double i = static_cast<double>(index);
        BarSpring& bar = bars_[index];
        // The middle bar (i = 4) has shape 0 and weight 1; the outer ones (0 and 8) have shape 1
        // and weight 0.72.
        const double shape = std::pow(std::abs(i - 4) * 0.25, 1.35);
        const double weight = (1 - shape) * 0.28 + 0.72;
        const double goal = amplitude * weight;
        const double stiffness = (std::sin(1.7 * i + 0.5) * 0.28 + 1) * 165;
        const double damping = std::sin(2.3 * i) * 0.12 + 0.34;
        // The constant -7 pulls down like gravity, so a bar settles 7 / stiffness below its goal,
        // about 0.04 at a stiffness of 165.
        const double acceleration =
            stiffness * (goal - bar.position) - damping * 2 * std::sqrt(stiffness) * bar.velocity - 7;
        const double velocity = bar.velocity + dt * acceleration;
        const double position = bar.position + dt * velocity;
        // At either limit the velocity pointing outwards is dropped, so the bar can turn back at
        // once.
        if (position < 0) {
            bar = {0, velocity >= 0 ? velocity : 0};
        } else if (position > 1) {
            bar = {1, std::min(velocity, 0.0)};
        } else {
            bar = {position, velocity};
        }
        // Gives the nine bars distinct rates (3, 10, 6, 2, 9, 5, 1, 8, 4), so their flickers drift
        // apart.
        const double rate = static_cast<double>((3 + 7 * index) % 11);
        const double flicker = std::sin(1.7 * i + t * (rate / 11 * 2.6 + 4));
        const double value = (1 - (0.5 - 0.5 * flicker) * 0.5) * bar.position;
        result[index] = value <= 0 ? minimumHeight : std::min(value, 1.0) * 16.8 + minimumHeight;
    }
    return result;
}

} // namespace tamsel::app
