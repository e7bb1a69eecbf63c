#pragma once

#include <cstdint>
#include <vector>

namespace sonqua {

// A voice's stored FlowLM key/value cache, one entry per transformer layer.
struct PocketTtsVoiceCacheSnapshot {
    struct LayerCache {
        // Shape [2, 1, cacheSeqLen, 16, 64], row-major (keys then values, batch, position, head,
        // head dimension), as stored: its length is not checked against the shape here.
        std::vector<float> cache;
        // The layer's stored cache offset.
        std::int64_t offset = 0;

        friend bool operator==(const LayerCache&, const LayerCache&) = default;
    };

    // In layer order 0, 1, 2, …
    std::vector<LayerCache> layers;
    // Cache positions stored per layer.
    std::int64_t cacheSeqLen = 0;

    friend bool operator==(const PocketTtsVoiceCacheSnapshot&, const PocketTtsVoiceCacheSnapshot&) = default;
};

} // namespace sonqua
