#pragma once

#include <cstddef>
#include <vector>

#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/ASR/Streaming/StreamingChunkSize.h"
#include "tests/Support/ScriptedEouModels.h"

namespace tamsel::testing {

// Scripted stages of a chunk size's geometry; encoded outputs one frame longer than the valid length.
inline ScriptedEouModels::Options eouScript(sonqua::StreamingChunkSize chunkSize) {
    ScriptedEouModels::Options options;
    options.melFrames = static_cast<std::size_t>(chunkSize.melFrames());
    options.preCacheSize = static_cast<std::size_t>(chunkSize.preCacheSize());
    options.encoderFrames = static_cast<std::size_t>(chunkSize.validOutputLen()) + 1;
    return options;
}

// Windows of real-looking audio: a slow ramp, so every window's features differ.
inline std::vector<float> eouSamples(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = 0.001f * static_cast<float>(i % 1000);
    }
    return samples;
}

inline platform::ModelConfiguration eouConfiguration() {
    return {};
}

} // namespace tamsel::testing
