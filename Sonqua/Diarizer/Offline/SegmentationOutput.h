#pragma once

#include <cstdint>
#include <vector>

namespace sonqua {

// The segmentation of a whole recording, window by window.
struct SegmentationOutput {
    // Per window, per frame, the model's log-probability of each output class.
    std::vector<std::vector<std::vector<float>>> logProbs;
    // Per window, per frame, per local speaker slot, that speaker's activity.
    std::vector<std::vector<std::vector<float>>> speakerWeights;
    std::int64_t numChunks = 0;
    std::int64_t numFrames = 0;
    std::int64_t numSpeakers = 0;
    // Each window's start, in seconds from the start of the audio.
    std::vector<double> chunkOffsets;
    double frameDuration = 0;
};

} // namespace sonqua
