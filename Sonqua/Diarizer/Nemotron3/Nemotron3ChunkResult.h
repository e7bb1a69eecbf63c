#pragma once

#include <cstdint>
#include <vector>

namespace sonqua {

// The speaker probabilities of one chunk's core frames, frame-major (numSpeakers values per frame).
struct Nemotron3ChunkResult {
    std::vector<float> probabilities;
    std::int64_t frameCount = 0;
    std::int64_t numSpeakers = 0;

    friend bool operator==(const Nemotron3ChunkResult&, const Nemotron3ChunkResult&) = default;
};

} // namespace sonqua
