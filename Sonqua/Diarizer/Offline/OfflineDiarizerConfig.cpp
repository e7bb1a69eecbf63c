/*
 * Builds, copies and checks the diarizer's settings, and derives sample counts from them. The
 * builders accept any value; validate() reports the first bad one by throwing. The sample counts
 * are computed afresh on each call, so a changed window, rate or step ratio takes effect at once,
 * and they throw by themselves when a count does not fit.
 */
#include "Sonqua/Diarizer/Offline/OfflineDiarizerConfig.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/Text/DecimalText.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizationError.h"

namespace sonqua {
namespace {

// The PLDA model takes at most this many embeddings in one batch.
constexpr int largestBatch = 32;
// 2^63: the first whole number a signed 64-bit integer cannot hold.
constexpr double sampleCountLimit = 9'223'372'036'854'775'808.0;

std::string text(double value) {
    return platform::decimalText(value);
}

// Without this overload a float argument would be widened to double before it is formatted.
std::string text(float value) {
    return platform::decimalText(value);
}

OfflineDiarizationError invalid(std::string detail) {
    return OfflineDiarizationError::invalidConfiguration(std::move(detail));
}

// The count truncated toward zero, when a signed 64-bit integer holds it.
std::optional<std::int64_t> sampleCount(double product) {
    // Written as a negation so that NaN is refused along with infinities and oversized values;
    // converting any of these to an integer would be undefined behaviour. A product of 9.7 gives
    // 9.
    if (!(std::abs(product) < sampleCountLimit)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(product);
}

} // namespace

// The groups are filled by position, so the values in each brace list must follow the field order
// in the header. Many neighbours are doubles, and swapping two of them would still compile.
OfflineDiarizerConfig OfflineDiarizerConfig::flat(
    double clusteringThreshold, double Fa, double Fb, double windowDuration, int sampleRate,
    double segmentationStepRatio, int embeddingBatchSize, bool embeddingExcludeOverlap,
    EmbeddingSkipStrategy embeddingSkipStrategy, double minSegmentDuration, double minGapDuration,
    bool exclusiveSegments, float speechOnsetThreshold, float speechOffsetThreshold,
    double segmentationMinDurationOn, double segmentationMinDurationOff, int maxVBxIterations,
    double convergenceTolerance, std::optional<std::string> embeddingExportPath) {
    OfflineDiarizerConfig config;
    config.segmentation = {
        windowDuration,        sampleRate,           segmentationMinDurationOn, segmentationMinDurationOff,
        segmentationStepRatio, speechOnsetThreshold, speechOffsetThreshold};
    config.embedding = {embeddingBatchSize, embeddingExcludeOverlap, minSegmentDuration,
                        embeddingSkipStrategy};
    // Only the first three fields are given; the member defaults leave the speaker counts absent
    // and constrained assignment on.
    config.clustering = {clusteringThreshold, Fa, Fb};
    config.vbx = {maxVBxIterations, convergenceTolerance};
    config.postProcessing = {minGapDuration, exclusiveSegments};
    config.exportSettings = {std::move(embeddingExportPath)};
    return config;
}

// Clears the exact count so that bounds and count are never both set by these two overloads. In a
// chain the last call wins: withSpeakers(3).withSpeakers(2, 4) leaves only the bounds 2 and 4.
OfflineDiarizerConfig OfflineDiarizerConfig::withSpeakers(std::optional<int> min,
                                                          std::optional<int> max) const {
    OfflineDiarizerConfig copy = *this;
    copy.clustering.minSpeakers = min;
    copy.clustering.maxSpeakers = max;
    copy.clustering.numSpeakers = std::nullopt;
    return copy;
}

OfflineDiarizerConfig OfflineDiarizerConfig::withSpeakers(int exactly) const {
    OfflineDiarizerConfig copy = *this;
    copy.clustering.minSpeakers = std::nullopt;
    copy.clustering.maxSpeakers = std::nullopt;
    copy.clustering.numSpeakers = exactly;
    return copy;
}

// Stops at the first failure, so the order of the checks decides which problem is reported when
// there are several. The speaker counts are not examined here.
void OfflineDiarizerConfig::validate() const {
    // Every comparison is written so that a NaN fails it.
    if (!(clustering.threshold > 0 && clustering.threshold <= 2)) {
        throw invalid("clustering.threshold must be within (0, 2], got " + text(clustering.threshold));
    }
    if (!(clustering.warmStartFa > 0 && clustering.warmStartFb > 0)) {
        throw invalid("clustering warm-start Fa/Fb must be positive (Fa=" + text(clustering.warmStartFa) +
                      ", Fb=" + text(clustering.warmStartFb) + ")");
    }
    // An infinite duration passes this check and is refused by samplesPerWindow() below.
    if (!(segmentation.windowDurationSeconds > 0)) {
        throw invalid("segmentation.windowDurationSeconds must be positive, got " +
                      text(segmentation.windowDurationSeconds));
    }
    if (!(segmentation.sampleRate >= 1)) {
        throw invalid("sampleRate must be positive");
    }
    if (!(segmentation.stepRatio > 0 && segmentation.stepRatio <= 1)) {
        throw invalid("segmentation.stepRatio must be within (0, 1], got " + text(segmentation.stepRatio));
    }
    // The pipeline needs a window whose sample count it can hold; the step is never longer.
    samplesPerWindow();
    if (!(embedding.batchSize >= 1)) {
        throw OfflineDiarizationError::invalidBatchSize("embeddingBatchSize must be > 0");
    }
    // The message spells out the limit, so it has to change together with largestBatch.
    if (!(embedding.batchSize <= largestBatch)) {
        throw OfflineDiarizationError::invalidBatchSize(
            "embeddingBatchSize must be <= 32 to fit PLDA batch limits");
    }
    if (!(vbx.maxIterations >= 1)) {
        throw invalid("maxVBxIterations must be > 0, got " + std::to_string(vbx.maxIterations));
    }
    if (!(vbx.convergenceTolerance > 0)) {
        throw invalid("convergenceTolerance must be positive");
    }
    if (!(embedding.minSegmentDurationSeconds >= 0)) {
        throw invalid("embedding.minSegmentDuration must be >= 0");
    }
    if (!(postProcessing.minGapDurationSeconds >= 0)) {
        throw invalid("minGapDuration must be >= 0");
    }
    if (!(zeroVoteReembed.minDurationSeconds >= 0)) {
        throw invalid("zeroVoteReembed.minDurationSeconds must be >= 0, got " +
                      text(zeroVoteReembed.minDurationSeconds));
    }
    if (!(segmentation.minDurationOn >= 0)) {
        throw invalid("segmentation.minDurationOn must be >= 0");
    }
    if (!(segmentation.minDurationOff >= 0)) {
        throw invalid("segmentation.minDurationOff must be >= 0");
    }
    if (!(segmentation.speechOnsetThreshold >= 0 && segmentation.speechOnsetThreshold <= 1)) {
        throw invalid("speechOnsetThreshold must be within [0, 1], got " +
                      text(segmentation.speechOnsetThreshold));
    }
    // The onset threshold has already been checked, so this bound also keeps the offset at or
    // below 1. With an onset of 0.5, an offset of 0.5 passes and 0.6 is refused.
    if (!(segmentation.speechOffsetThreshold >= 0 &&
          segmentation.speechOffsetThreshold <= segmentation.speechOnsetThreshold)) {
        throw invalid("speechOffsetThreshold must be within [0, speechOnsetThreshold], got " +
                      text(segmentation.speechOffsetThreshold));
    }
}

// The default 10 s at 16000 samples per second give 160000. It can be called without validate(),
// and throws invalidConfiguration when the product is NaN or too large.
std::int64_t OfflineDiarizerConfig::samplesPerWindow() const {
    const auto count =
        sampleCount(segmentation.windowDurationSeconds * static_cast<double>(segmentation.sampleRate));
    if (!count) {
        throw invalid("segmentation.windowDurationSeconds is too large, got " +
                      text(segmentation.windowDurationSeconds));
    }
    return *count;
}

// Multiplies the already truncated window count by the ratio and truncates again: 0.2 of 160000 is
// 32000. Errors from samplesPerWindow() pass through.
std::int64_t OfflineDiarizerConfig::samplesPerStep() const {
    const auto count = sampleCount(segmentation.stepRatio * static_cast<double>(samplesPerWindow()));
    // Reached when the ratio was not validated first, for example when it is NaN.
    if (!count) {
        throw invalid("segmentation.stepRatio must be within (0, 1], got " + text(segmentation.stepRatio));
    }
    // A small product truncates to 0, as 0.001 of 160 samples does; the minimum of 1 keeps
    // successive window starts apart.
    return std::max<std::int64_t>(1, *count);
}

} // namespace sonqua
