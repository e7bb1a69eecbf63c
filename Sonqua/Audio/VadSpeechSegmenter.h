#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Sonqua/Audio/VadResult.h"
#include "Sonqua/Audio/VadSegment.h"
#include "Sonqua/Audio/VadSegmentationConfig.h"

namespace sonqua {

// Batch segmentation: window probabilities to speech ranges with a minimum length, a tolerated
// silence, a forced split of overlong speech at its best silence, and a margin around each range.
// Stateless; never fails.
struct VadSpeechSegmenter {
    VadSpeechSegmenter() = delete;

    // A speech range in samples, end exclusive.
    using SampleRange = std::pair<std::int64_t, std::int64_t>;

    // The segments, in seconds, of a 16 kHz signal of `totalSamples` whose windows gave `results`;
    // `defaultThreshold` is the detector's own, which the configuration may replace.
    static std::vector<VadSegment> segments(const std::vector<VadResult>& results, std::int64_t totalSamples,
                                            const VadSegmentationConfig& config, float defaultThreshold);
    static std::vector<SampleRange> detectSpeechSampleRanges(const std::vector<float>& probabilities,
                                                             std::int64_t audioLength,
                                                             float positiveThreshold,
                                                             const VadSegmentationConfig& config);
};

} // namespace sonqua
