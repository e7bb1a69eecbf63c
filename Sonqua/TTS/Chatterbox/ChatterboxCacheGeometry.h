#pragma once

#include <cstddef>

namespace sonqua {

// The key/value cache a Chatterbox prefill hands to its stateful decoder: one block a layer, each two
// guidance rows × heads × context positions × head width.
struct ChatterboxCacheGeometry {
    std::size_t layerCount = 30;
    std::size_t layerElements = 2 * 16 * 1024 * 64;
};

} // namespace sonqua
