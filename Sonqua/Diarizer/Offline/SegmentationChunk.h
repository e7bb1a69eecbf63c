#pragma once

#include <cstdint>
#include <vector>

namespace sonqua {

// One window of the segmentation, streamed to embedding extraction while segmentation still runs.
struct SegmentationChunk {
    std::int64_t chunkIndex = 0;
    double chunkOffsetSeconds = 0;
    double frameDuration = 0;
    // Per frame, per class.
    std::vector<std::vector<float>> logProbs;
    // Per frame, per local speaker slot.
    std::vector<std::vector<float>> speakerWeights;
};

} // namespace sonqua
