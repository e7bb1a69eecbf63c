#pragma once

#include <cstdint>
#include <vector>

namespace sonqua {

// One chunk of mel features for the model: the frames from (core start − leftOffset) to (core end +
// rightOffset), zero-padded at the end to the chunk capacity; `length` counts the real frames and the
// offsets the context actually present (shorter at the edges of the recording). In mel frames.
struct Nemotron3FeatureChunk {
    std::vector<float> features;
    std::int64_t length = 0;
    std::int64_t leftOffset = 0;
    std::int64_t rightOffset = 0;

    friend bool operator==(const Nemotron3FeatureChunk&, const Nemotron3FeatureChunk&) = default;
};

} // namespace sonqua
