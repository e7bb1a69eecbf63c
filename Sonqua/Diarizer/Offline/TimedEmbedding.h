#pragma once

#include <cstdint>
#include <vector>

namespace sonqua {

// The embedding of one local speaker in one window, with the mask it was computed from.
struct TimedEmbedding {
    std::int64_t chunkIndex = 0;
    std::int64_t speakerIndex = 0;
    // The first and last (inclusive) frames whose mask weight exceeds 0.001.
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;
    std::vector<float> frameWeights;
    // Seconds from the start of the audio.
    double startTime = 0;
    double endTime = 0;
    std::vector<float> embedding256;
    // PLDA features of the embedding.
    std::vector<double> rho128;

    friend bool operator==(const TimedEmbedding&, const TimedEmbedding&) = default;
};

} // namespace sonqua
