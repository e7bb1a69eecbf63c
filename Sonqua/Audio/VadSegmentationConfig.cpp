/*
 * Validates the segmentation settings once, at construction, and turns the durations into 16 kHz
 * sample counts that the segmenting code then reads without further checks. The limit on one
 * speech is worked out there too, from the converted maximum and padding. The threshold methods
 * derive the pair of probabilities, one to enter speech and a lower one to leave it, from either
 * the manager's threshold or an explicit negative one.
 */
#include "Sonqua/Audio/VadSegmentationConfig.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace sonqua {

namespace {

constexpr double segmentationSampleRate = 16000;
// The window the limit leaves room for.
constexpr std::int64_t segmentationWindow = 4096;

// Written so that a NaN fails every test.
void requireSegmentationValue(bool valid, const char* name) {
    // The name goes into the message so that the caller learns which argument was refused.
    if (!valid) {
        throw std::invalid_argument(std::string("VadSegmentationConfig: ") + name + " is out of range");
    }
}

std::int64_t segmentationSamples(double seconds, const char* name) {
    // There is no lower bound to test, since the constructor has already refused negative
    // durations. An infinite duration passes those range tests and is refused here.
    const double product = seconds * segmentationSampleRate;
    // 2^63: the first value a signed 64-bit count cannot hold.
    if (!(product < 9223372036854775808.0)) {
        throw std::invalid_argument(std::string("VadSegmentationConfig: ") + name +
                                    " is too long to count in samples");
    }
    return static_cast<std::int64_t>(product);
}

} // namespace

VadSegmentationConfig::VadSegmentationConfig(double minSpeechDuration, double minSilenceDuration,
                                             double maxSpeechDuration, double speechPadding,
                                             float silenceThresholdForSplit,
                                             std::optional<float> negativeThreshold,
                                             float negativeThresholdOffset, double minSilenceAtMaxSpeech,
                                             bool useMaxPossibleSilenceAtMaxSpeech)
    : minSpeechDuration_(minSpeechDuration), minSilenceDuration_(minSilenceDuration),
      maxSpeechDuration_(maxSpeechDuration), speechPadding_(speechPadding),
      silenceThresholdForSplit_(silenceThresholdForSplit), negativeThreshold_(negativeThreshold),
      negativeThresholdOffset_(negativeThresholdOffset), minSilenceAtMaxSpeech_(minSilenceAtMaxSpeech),
      useMaxPossibleSilenceAtMaxSpeech_(useMaxPossibleSilenceAtMaxSpeech) {
    // Ranges are tested before any conversion, because segmentationSamples relies on values that
    // are neither negative nor NaN.
    requireSegmentationValue(minSpeechDuration >= 0, "minSpeechDuration");
    requireSegmentationValue(minSilenceDuration >= 0, "minSilenceDuration");
    requireSegmentationValue(maxSpeechDuration > 0, "maxSpeechDuration");
    requireSegmentationValue(speechPadding >= 0, "speechPadding");
    requireSegmentationValue(silenceThresholdForSplit >= 0 && silenceThresholdForSplit <= 1,
                             "silenceThresholdForSplit");
    requireSegmentationValue(!negativeThreshold || (*negativeThreshold >= 0 && *negativeThreshold <= 1),
                             "negativeThreshold");
    requireSegmentationValue(negativeThresholdOffset >= 0, "negativeThresholdOffset");
    requireSegmentationValue(minSilenceAtMaxSpeech >= 0, "minSilenceAtMaxSpeech");

    minSpeechSamples_ = segmentationSamples(minSpeechDuration, "minSpeechDuration");
    minSilenceSamples_ = segmentationSamples(minSilenceDuration, "minSilenceDuration");
    speechPadSamples_ = segmentationSamples(speechPadding, "speechPadding");
    minSilenceAtMaxSpeechSamples_ = segmentationSamples(minSilenceAtMaxSpeech, "minSilenceAtMaxSpeech");
    // An infinite maximum skips the conversion, which would throw, and leaves the limit absent.
    if (!std::isinf(maxSpeechDuration)) {
        // Taken apart step by step, so that no margin however large overflows.
        std::int64_t limit = segmentationSamples(maxSpeechDuration, "maxSpeechDuration") - segmentationWindow;
        // Stopping once the limit is no longer positive keeps a second huge pad from being
        // subtracted from an already negative number. With 14 s and 0.1 s of padding: 224000 -
        // 4096 - 1600 - 1600 = 216704.
        for (int side = 0; side < 2 && limit > 0; ++side) {
            limit -= speechPadSamples_;
        }
        // A maximum shorter than a window ends at 0: 0.2 s is 3200 samples, less 4096 is -896.
        speechLimitSamples_ = std::max<std::int64_t>(limit, 0);
    }
}

// In samples: 2400 of speech, 12000 of silence, 1600 of padding and 1568 for a split candidate.
VadSegmentationConfig VadSegmentationConfig::defaultConfig() {
    return VadSegmentationConfig(0.15, 0.75, 14.0, 0.1, 0.3f, std::nullopt, 0.15f, 0.098, true);
}

float VadSegmentationConfig::effectiveNegativeThreshold(float baseThreshold) const {
    if (negativeThreshold_) {
        return *negativeThreshold_;
    }
    // The floor matters because windows count as silence when strictly below this value: at 0 or
    // less, a probability could not get under it and speech would not end. A base of 0.1 less 0.15
    // gives 0.01.
    const float derived = baseThreshold - negativeThresholdOffset_;
    return derived <= 0.01f ? 0.01f : derived;
}

VadSegmentationConfig::Thresholds VadSegmentationConfig::thresholds(float managerThreshold) const {
    // An explicit negative threshold overrides the manager's: 0.4 with an offset of 0.15 gives a
    // positive one of 0.55. The cap at 1 keeps the positive one within reach of a probability.
    if (negativeThreshold_) {
        return {std::min(*negativeThreshold_ + negativeThresholdOffset_, 1.0f), *negativeThreshold_};
    }
    return {managerThreshold, effectiveNegativeThreshold(managerThreshold)};
}

} // namespace sonqua
