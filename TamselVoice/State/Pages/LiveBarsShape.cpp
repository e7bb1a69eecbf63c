/*
 * Takes the bar heights the waveform gives for this level and time and scales its own copy: 20
 * points become 16.
 */
#include "TamselVoice/State/Pages/LiveBarsShape.h"

namespace tamsel::app {

std::array<double, PillWaveform::barCount> LiveBarsShape::heights(PillWaveform& waveform, float level,
                                                                  platform::Clock::TimePoint date) {
    std::array<double, PillWaveform::barCount> bars = waveform.heights(level, date);
    for (double& bar : bars) {
        bar *= scale;
    }
    return bars;
}

} // namespace tamsel::app
