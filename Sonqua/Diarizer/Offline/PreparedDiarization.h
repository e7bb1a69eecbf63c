#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Sonqua/Audio/AudioSampleSource.h"
#include "Sonqua/Diarizer/Offline/SegmentationOutput.h"
#include "Sonqua/Diarizer/Offline/TimedEmbedding.h"

namespace sonqua {

// Everything the clustering stage needs from one preparation, with the wall-clock seconds of each phase.
struct PreparedDiarization {
    // The audio that was read, kept so that reconstruction can embed spans of it again.
    std::shared_ptr<AudioSampleSource> audioSource;
    SegmentationOutput segmentation;
    std::vector<TimedEmbedding> timedEmbeddings;
    double audioLoadingSeconds = 0;
    double segmentationSeconds = 0;
    double embeddingExtractionSeconds = 0;
    double prepareWallSeconds = 0;

    std::int64_t embeddingCount() const { return static_cast<std::int64_t>(timedEmbeddings.size()); }
    std::int64_t segmentationChunkCount() const { return segmentation.numChunks; }
};

} // namespace sonqua
