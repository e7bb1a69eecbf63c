#pragma once

#include <cstdint>
#include <memory>

#include "Platform/ML/MultiArray.h"

namespace sonqua {

// How one chunk's mel frames and the frames carried from the previous chunk make the encoder's
// fixed-length input. Arrays are [1, bins, frames] float32, read through their strides.
class NemotronMelWindow {
public:
    // melFeatures ≥ 1 and 0 ≤ preEncodeCache < totalMelFrames (a loaded configuration is so).
    NemotronMelWindow(std::int64_t melFeatures, std::int64_t preEncodeCache, std::int64_t totalMelFrames);

    // [1, melFeatures, totalMelFrames]: the carried frames first, the chunk's from position
    // preEncodeCache on (as many as fit), zeros wherever nothing was written. Bins beyond either
    // array's are left zero.
    std::shared_ptr<platform::MultiArray> prependMelCache(const platform::MultiArray& chunkMel,
                                                          const platform::MultiArray* melCache) const;
    // The chunk's last min(frames, preEncodeCache) frames, to carry to the next chunk.
    std::shared_ptr<platform::MultiArray> extractMelCache(const platform::MultiArray& chunkMel) const;

private:
    std::size_t melFeatures_;
    std::size_t preEncodeCache_;
    std::size_t totalMelFrames_;
};

} // namespace sonqua
