/*
 * Converts the window's durations to sample counts and checks them against the model's input
 * limit. The presets and applying() return separate copies and check nothing, so unusable values
 * stay in place until validate() is called.
 */
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowAsrConfig.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Platform/Text/DecimalText.h"
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.h"

namespace sonqua {

namespace {

// Truncated; a duration outside the contract (not finite, negative, or beyond any window) counts
// as none or as far too many samples instead of overflowing, and validate() refuses it.
std::int64_t samplesOf(double seconds) {
    const double samples = seconds * static_cast<double>(SlidingWindowAsrConfig::sampleRate);
    // Written as a negated comparison so that NaN lands here too.
    if (!(samples >= 0)) {
        return 0;
    }
    // The cap keeps the cast in range, even for infinity, and lets windowSamples() add three such
    // counts without overflow. 1.5 s gives 24000 samples.
    return static_cast<std::int64_t>(std::min(samples, 1e15));
}

bool isDuration(double seconds) {
    return std::isfinite(seconds) && seconds >= 0;
}

} // namespace

SlidingWindowAsrConfig SlidingWindowAsrConfig::defaultConfig() {
    return {};
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::streaming() {
    SlidingWindowAsrConfig config;
    config.hypothesisChunkSeconds = 1.0;
    config.confirmationThreshold = 0.8;
    return config;
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::custom(double chunkDuration, double confirmationThreshold) {
    SlidingWindowAsrConfig config;
    config.chunkSeconds = chunkDuration;
    const double half = chunkDuration * 0.5;
    // Half the chunk, but at most 1 s: 1.2 gives 0.6 and 11 gives 1.0. std::min would hand a NaN
    // through, hence the separate case; chunkSeconds keeps the NaN for validate() to refuse.
    config.hypothesisChunkSeconds = std::isnan(half) ? 1.0 : std::min(half, 1.0);
    config.confirmationThreshold = confirmationThreshold;
    return config;
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::applying(TdtConfig config) const {
    SlidingWindowAsrConfig copy = *this;
    copy.tdtConfig = std::move(config);
    return copy;
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::applying(std::optional<Language> newLanguage) const {
    SlidingWindowAsrConfig copy = *this;
    // An empty optional clears the language instead of keeping the old one.
    copy.language = newLanguage;
    return copy;
}

std::int64_t SlidingWindowAsrConfig::chunkSamples() const {
    return samplesOf(chunkSeconds);
}

std::int64_t SlidingWindowAsrConfig::leftContextSamples() const {
    return samplesOf(leftContextSeconds);
}

std::int64_t SlidingWindowAsrConfig::rightContextSamples() const {
    return samplesOf(rightContextSeconds);
}

std::int64_t SlidingWindowAsrConfig::windowSamples() const {
    // Each part is truncated before the sum, so fractions of a sample do not add up across parts.
    return leftContextSamples() + chunkSamples() + rightContextSamples();
}

void SlidingWindowAsrConfig::validate() const {
    // Must come before the sample counts are used, because samplesOf() would turn a negative
    // context into 0 and hide it.
    if (!isDuration(leftContextSeconds) || !isDuration(chunkSeconds) || !isDuration(rightContextSeconds)) {
        throw SlidingWindowAsrError::invalidConfiguration(
            "leftContextSeconds, chunkSeconds and rightContextSeconds must be finite and not negative");
    }
    // A chunk of no samples would cut the same window forever.
    if (chunkSamples() < 1) {
        // For example, 0.00005 s is 0.8 samples, which truncates to 0.
        throw SlidingWindowAsrError::invalidConfiguration("chunkSeconds must hold at least one sample");
    }
    const std::int64_t samples = windowSamples();
    // A window of exactly the maximum passes.
    if (samples > maxWindowSamples) {
        throw SlidingWindowAsrError::invalidConfiguration(fmt::format(
            "leftContextSeconds + chunkSeconds + rightContextSeconds = {}s ({} samples) exceeds the model's "
            "maximum input of 15.0s (240000 samples at 16 kHz)",
            platform::decimalText(leftContextSeconds + chunkSeconds + rightContextSeconds), samples));
    }
}

ASRConfig SlidingWindowAsrConfig::asrConfig() const {
    ASRConfig config;
    config.sampleRate = sampleRate;
    // Without TDT settings of its own, the configuration uses the defaults; fields not set here
    // keep those of ASRConfig.
    config.tdtConfig = tdtConfig.value_or(TdtConfig());
    return config;
}

} // namespace sonqua
