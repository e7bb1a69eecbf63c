#pragma once

#include <cstdint>
#include <memory>

#include "Platform/ML/MultiArray.h"

namespace sonqua {

// The mel context a cache-aware encoder gets from the previous chunk: the last frames of each chunk's
// mel are kept and put in front of the next chunk's.
class NemotronMelCache {
public:
    // The encoder's mel input: zeros [1, melFeatures, totalMelFrames] with the cache's frames at the
    // start and the chunk's from preEncodeCache on (at most totalMelFrames − preEncodeCache). Throws
    // ASRError.processingFailed for a mel that is no float [1, ≥ melFeatures, frames] array or a
    // negative size.
    static std::shared_ptr<platform::MultiArray>
    prepend(const platform::MultiArray* melCache, const platform::MultiArray& chunkMel,
            std::int64_t totalMelFrames, std::int64_t melFeatures, std::int64_t preEncodeCache);
    // The chunk's last min(frames, preEncodeCache) mel frames, [1, melFeatures, that count].
    static std::shared_ptr<platform::MultiArray>
    extract(const platform::MultiArray& chunkMel, std::int64_t melFeatures, std::int64_t preEncodeCache);
};

} // namespace sonqua
