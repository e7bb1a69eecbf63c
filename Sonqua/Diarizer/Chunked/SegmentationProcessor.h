#pragma once

#include <cstddef>
#include <span>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/Model.h"
#include "Sonqua/Diarizer/Chunked/SegmentActivity.h"

namespace sonqua {

// Runs the segmentation model on one chunk and decodes its seven-class powerset output (none, each
// of three local speakers alone, each pair) into per-frame activity of the three local speakers.
// Keeps no state between calls.
class SegmentationProcessor {
public:
    struct Segments {
        SegmentActivity activity;
        // The model's raw output.
        platform::DictionaryFeatureProvider featureProvider;
    };

    // The first `chunkSize` samples of the chunk, padded with silence, go to the model as "audio"
    // [1, 1, chunkSize]. Its "segments" output must be a float32 array of rank 3 or more with at least
    // one batch and one frame; a frame whose winning class lies outside the table fails. Throws
    // DiarizerError (memoryAllocationFailed, processingFailed) or the runtime's error.
    Segments getSegments(std::span<const float> audioChunk, const platform::Model& segmentationModel,
                         std::size_t chunkSize) const;

    // Decodes frames × classes scores, frame after frame; a tie goes to the lower class. Throws
    // DiarizerError::processingFailed for a winning class of 7 or more.
    static SegmentActivity decodePowerset(std::span<const float> scores, std::size_t frames,
                                          std::size_t classes);
};

} // namespace sonqua
