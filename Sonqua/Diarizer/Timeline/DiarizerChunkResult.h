#pragma once

#include <cstdint>
#include <vector>

namespace sonqua {

// One chunk of diarizer output: finalized frames, which never change again, followed by tentative
// ones that the next chunk replaces. Frame-major: slot s of frame t at t × numSpeakers + s.
struct DiarizerChunkResult {
    std::vector<float> finalizedPredictions;
    std::int64_t finalizedFrameCount = 0;
    // The frame number of the chunk's first finalized frame.
    std::int64_t startFrame = 0;
    std::vector<float> tentativePredictions;
    std::int64_t tentativeFrameCount = 0;

    std::int64_t tentativeStartFrame() const { return startFrame + finalizedFrameCount; }
    // `frame` counts from the chunk's first finalized (or tentative) frame; 0 outside the chunk.
    float probability(std::int64_t speaker, std::int64_t frame, std::int64_t numSpeakers) const;
    float tentativeProbability(std::int64_t speaker, std::int64_t frame, std::int64_t numSpeakers) const;

    friend bool operator==(const DiarizerChunkResult&, const DiarizerChunkResult&) = default;
};

} // namespace sonqua
