#pragma once

#include <cstddef>
#include <vector>

#include "Platform/ML/ModelState.h"
#include "Platform/ML/MultiArray.h"

namespace sonqua {

// Model-output reading and decode-state seeding shared by both Chatterbox synthesizers.
namespace ChatterboxMLSupport {

// A float16 or float32 output as dense row-major floats. Only the innermost dimension must be
// contiguous; the outer ones may be padded or permuted in storage. Throws ChatterboxError
// processingFailed "innermost stride [a, b] unsupported" or "unexpected MLMultiArray dataType N".
std::vector<float> floatBuffer(const platform::MultiArray& array);

// The prefill's key and value caches (`layerCount` blocks of `layerElements` each) into the decoder
// state's float16 buffers "kv_k_<i>" and "kv_v_<i>". Throws processingFailed for a cache too short or
// a buffer missing, not dense float16 or too small, before anything is written.
void seedState(platform::ModelState& state, const platform::MultiArray& kvK, const platform::MultiArray& kvV,
               std::size_t layerCount, std::size_t layerElements);

} // namespace ChatterboxMLSupport

} // namespace sonqua
