#pragma once

#include <span>

namespace tamsel::CaptureLevel {

// The loudest 30 ms window of 16 kHz samples, as the mean square in dB: the measure by which a recording
// counts as silent. -160 for no samples or silence, and never below it.
float peakWindowDB(std::span<const float> samples);

} // namespace tamsel::CaptureLevel
