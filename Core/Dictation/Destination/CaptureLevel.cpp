/*
 * Rates a recording by its loudest window, so long silence around a short word does not pull the
 * result down.
 */
#include "Core/Dictation/Destination/CaptureLevel.h"

#include <algorithm>
#include <cmath>

namespace tamsel::CaptureLevel {
namespace {

constexpr std::size_t levelWindowSamples = 480;
constexpr float silenceDB = -160;

} // namespace

float peakWindowDB(std::span<const float> samples) {
    double loudest = 0;
    for (std::size_t start = 0; start < samples.size(); start += levelWindowSamples) {
        // The last window is averaged over its own length: 1000 samples make windows of 480, 480
        // and 40.
        const std::span<const float> window =
            samples.subspan(start, std::min(levelWindowSamples, samples.size() - start));
        double sum = 0;
        for (const float sample : window) {
            sum += static_cast<double>(sample) * sample;
        }
        loudest = std::max(loudest, sum / static_cast<double>(window.size()));
    }
    if (!(loudest > 0)) {
        return silenceDB;
    }
    // A steady 0.1 has mean square 0.01, so about -20 dB.
    return std::max(static_cast<float>(10 * std::log10(loudest)), silenceDB);
}

} // namespace tamsel::CaptureLevel
