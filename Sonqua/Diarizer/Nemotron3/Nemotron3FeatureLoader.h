#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "Sonqua/Diarizer/Nemotron3/Nemotron3Config.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3FeatureChunk.h"

namespace sonqua {

// Cuts a whole recording's precomputed mel features (frame-major, melFeatures values per frame) into the
// model's chunks, in order. The features are viewed, not copied: they must outlive the loader.
struct Nemotron3FeatureLoader {
    std::int64_t lcMel;
    std::int64_t rcMel;
    std::int64_t coreMel;
    std::int64_t melFeatures;
    std::int64_t capacityMel;
    std::span<const float> featSeq;
    // Frames to cut into chunks.
    std::int64_t featLength;
    // Frames that count as real.
    std::int64_t featSeqLength;
    // Core start of the next chunk.
    std::int64_t startFeat = 0;

    // Throws Nemotron3Error::invalidState for a configuration without core frames, or features shorter
    // than `featLength` frames.
    Nemotron3FeatureLoader(const Nemotron3Config& config, std::span<const float> featSeq,
                           std::int64_t featLength, std::int64_t featSeqLength);

    // The next chunk, or nothing once every frame is cut.
    std::optional<Nemotron3FeatureChunk> next();
    // The same into `chunk`, whose feature storage is reused: false once every frame is cut.
    bool next(Nemotron3FeatureChunk& chunk);
};

} // namespace sonqua
