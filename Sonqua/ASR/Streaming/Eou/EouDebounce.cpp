/*
 * Measures the debounce on the stream's sample clock, not on wall time, so the result depends on
 * the audio alone.
 */
#include "Sonqua/ASR/Streaming/Eou/EouDebounce.h"

namespace sonqua {

namespace {

constexpr std::int64_t eouSampleRate = 16000;

} // namespace

std::optional<std::int64_t> EouDebounce::update(bool windowHadTokens, bool stoppedAtEou,
                                                std::int64_t totalSamples, std::int64_t debounceMs) {
    if (windowHadTokens) {
        firstDetectedAt_.reset();
        return std::nullopt;
    }
    if (!firstDetectedAt_ && !stoppedAtEou) {
        return std::nullopt;
    }
    if (!firstDetectedAt_) {
        firstDetectedAt_ = totalSamples;
    }
    // Begun at 32000 with a 1280 ms debounce, it confirms at 52480: 20480 * 1000 / 16000 is 1280,
    // and 3280 is returned.
    if (eouDetected_ || (totalSamples - *firstDetectedAt_) * 1000 / eouSampleRate < debounceMs) {
        return std::nullopt;
    }
    eouDetected_ = true;
    return totalSamples * 1000 / eouSampleRate;
}

void EouDebounce::reset() {
    firstDetectedAt_.reset();
    eouDetected_ = false;
}

} // namespace sonqua
