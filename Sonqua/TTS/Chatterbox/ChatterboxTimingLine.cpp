/*
 * Formats one synthesis's timings as a single line of text, with audio length worked out at 24000
 * samples a second.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxTimingLine.h"

#include <cstdint>

#include <fmt/format.h>

namespace sonqua {

namespace {

// Cuts the fraction off instead of rounding: 0.0129 s gives 12.
std::int64_t wholeMilliseconds(double seconds) {
    return static_cast<std::int64_t>(seconds * 1000);
}

} // namespace

std::string chatterboxTimingLine(const ChatterboxTimings& timings) {
    // Averages over sampled steps, not speech tokens; 2.5 s over 100 steps prints 25.0. Counts
    // below 2 divide by 1, so zero steps cannot divide by zero.
    const double steps = timings.decodeSteps < 2 ? 1.0 : static_cast<double>(timings.decodeSteps);
    return fmt::format(
        "Synthesized {:.2f}s ({} tokens): prefill {}ms, decode {:.1f}ms/token, flow {}ms, vocoder {}ms",
        static_cast<double>(timings.sampleCount) / 24000.0, timings.speechTokenCount,
        wholeMilliseconds(timings.prefillSeconds), timings.decodeSeconds * 1000 / steps,
        wholeMilliseconds(timings.flowSeconds), wholeMilliseconds(timings.vocoderSeconds));
}

} // namespace sonqua
