#pragma once

#include <cstddef>
#include <memory>
#include <stop_token>
#include <vector>

#include "Platform/ML/Model.h"
#include "Sonqua/Audio/AudioSampleSource.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizerConfig.h"
#include "Sonqua/Diarizer/Offline/SegmentationChunkContinuation.h"
#include "Sonqua/Diarizer/Offline/SegmentationOutput.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/ML/ANEMemoryOptimizer.h"

namespace sonqua {

// The offline diarizer's first stage: slides the segmentation window over the whole recording, runs
// the powerset segmentation model on batches of up to 32 windows and turns each frame's class scores
// into log-probabilities and 0/1 activities of the window's three local speakers. Copies share the
// pool of model inputs; calls on one processor must not overlap.
class OfflineSegmentationProcessor {
public:
    static constexpr std::size_t maxBatchSize = 32;
    static constexpr std::size_t localSpeakers = 3;

    OfflineSegmentationProcessor();

    // Every window of the recording, handing each finished one to `chunkHandler` until it answers
    // stop. No samples is OfflineDiarizationError::noSpeechDetected; an output that is missing, of
    // rank other than 2 or 3, of another element type or holding too few values is processingFailed;
    // the source's and the model's errors pass through; cancellation is checked around every batch.
    SegmentationOutput process(const AudioSampleSource& audioSource, const platform::Model& segmentationModel,
                               const OfflineDiarizerConfig& config,
                               const SegmentationChunkHandler& chunkHandler = {},
                               std::stop_token stop = {}) const;

private:
    void logChunkZeroFrameCounts(const std::vector<std::vector<float>>& weights, float onset) const;

    AppLogger logger_;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
};

} // namespace sonqua
