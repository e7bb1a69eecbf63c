#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "Platform/ML/ModelState.h"

namespace sonqua {

// Copies a prefill's key/value cache into a stateful decoder's float16 buffers, layer by layer: block i
// (`layerElements` values from i × `layerElements`) of `keys` goes to the start of buffer
// `keyPrefix` + i and of `values` to `valuePrefix` + i, converted straight into the buffer's storage.
// The rest of each buffer is left as it was. Throws std::invalid_argument, before writing anything,
// when a list holds fewer than `layerCount` blocks or a buffer is missing, not dense float16 or too
// small; engines word that failure as their own error.
void seedHalfStateLayers(platform::ModelState& state, std::span<const float> keys,
                         std::span<const float> values, std::size_t layerCount, std::size_t layerElements,
                         const std::string& keyPrefix = "kv_k_", const std::string& valuePrefix = "kv_v_");

} // namespace sonqua
