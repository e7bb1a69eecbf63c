#pragma once

#include <cstdint>
#include <optional>

namespace sonqua {

// How window probabilities become speech, in batch segmentation and in streaming alike.
// Durations are in seconds; each becomes a sample count at 16 kHz, truncated toward zero.
class VadSegmentationConfig {
public:
    // The probabilities a window is compared with.
    struct Thresholds {
        float positive;
        float negative;
    };

    // Throws std::invalid_argument for a value out of its range or not a number, and for a
    // duration whose sample count does not fit 64 bits (an infinite maxSpeechDuration means no
    // limit).
    VadSegmentationConfig(double minSpeechDuration, double minSilenceDuration, double maxSpeechDuration,
                          double speechPadding, float silenceThresholdForSplit,
                          std::optional<float> negativeThreshold, float negativeThresholdOffset,
                          double minSilenceAtMaxSpeech, bool useMaxPossibleSilenceAtMaxSpeech);

    // 0.15 s, 0.75 s, 14 s, 0.1 s, 0.3, derived, 0.15, 0.098 s, true.
    static VadSegmentationConfig defaultConfig();

    double minSpeechDuration() const { return minSpeechDuration_; }
    double minSilenceDuration() const { return minSilenceDuration_; }
    double maxSpeechDuration() const { return maxSpeechDuration_; }
    double speechPadding() const { return speechPadding_; }
    float silenceThresholdForSplit() const { return silenceThresholdForSplit_; }
    const std::optional<float>& negativeThreshold() const { return negativeThreshold_; }
    float negativeThresholdOffset() const { return negativeThresholdOffset_; }
    double minSilenceAtMaxSpeech() const { return minSilenceAtMaxSpeech_; }
    bool useMaxPossibleSilenceAtMaxSpeech() const { return useMaxPossibleSilenceAtMaxSpeech_; }

    // The explicit negative threshold, else the base less the offset, never below 0.01.
    float effectiveNegativeThreshold(float baseThreshold) const;
    // Derived from the manager's threshold, or from the explicit negative threshold.
    Thresholds thresholds(float managerThreshold) const;

    // The durations as 16 kHz sample counts.
    std::int64_t minSpeechSamples() const { return minSpeechSamples_; }
    std::int64_t minSilenceSamples() const { return minSilenceSamples_; }
    std::int64_t speechPadSamples() const { return speechPadSamples_; }
    std::int64_t minSilenceAtMaxSpeechSamples() const { return minSilenceAtMaxSpeechSamples_; }
    // How far past its start a batch speech may run before it is split: the maximum less one
    // window and both margins, at least 0; absent for no limit.
    std::optional<std::int64_t> speechLimitSamples() const { return speechLimitSamples_; }

    friend bool operator==(const VadSegmentationConfig&, const VadSegmentationConfig&) = default;

private:
    double minSpeechDuration_;
    double minSilenceDuration_;
    double maxSpeechDuration_;
    double speechPadding_;
    float silenceThresholdForSplit_;
    std::optional<float> negativeThreshold_;
    float negativeThresholdOffset_;
    double minSilenceAtMaxSpeech_;
    bool useMaxPossibleSilenceAtMaxSpeech_;

    std::int64_t minSpeechSamples_;
    std::int64_t minSilenceSamples_;
    std::int64_t speechPadSamples_;
    std::int64_t minSilenceAtMaxSpeechSamples_;
    std::optional<std::int64_t> speechLimitSamples_;
};

} // namespace sonqua
