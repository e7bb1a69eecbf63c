#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/ML/FeatureDescription.h"
#include "Platform/ML/Model.h"
#include "Sonqua/Audio/AudioSampleSource.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizerConfig.h"
#include "Sonqua/Diarizer/Offline/PLDATransform.h"
#include "Sonqua/Diarizer/Offline/SegmentationChunk.h"
#include "Sonqua/Diarizer/Offline/SegmentationOutput.h"
#include "Sonqua/Diarizer/Offline/TimedEmbedding.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/ML/ANEMemoryOptimizer.h"

namespace sonqua {

// Speaker embeddings from the matched FBank and embedding models: audio in, filter-bank features out;
// features plus one weight per frame in, one embedding out. The input shapes are read from the models'
// descriptions once, at construction. Copies share the models and the memory pool; every call makes
// its own input arrays, so calls may overlap.
class OfflineEmbeddingExtractor {
public:
    static constexpr std::size_t defaultWeightFrameCount = 589;
    static constexpr std::size_t maxModelBatch = 32;

    // Checks the models' interfaces ("audio" in and "fbank_features" out of the FBank model;
    // "fbank_features" and "weights" in and "embedding" out of the embedding model). A missing one is
    // logged at error level and thrown as OfflineDiarizationError::processingFailed with that message.
    OfflineEmbeddingExtractor(std::shared_ptr<platform::Model> fbankModel,
                              std::shared_ptr<platform::Model> embeddingModel, PLDATransform pldaTransform,
                              OfflineDiarizerConfig config);

    const PLDATransform& pldaTransform() const { return pldaTransform_; }
    const OfflineDiarizerConfig& config() const { return config_; }
    const AppLogger& logger() const { return logger_; }
    const std::vector<std::size_t>& fbankInputShape() const { return fbankInputShape_; }
    const std::vector<std::size_t>& weightInputShape() const { return weightInputShape_; }
    std::size_t audioSampleCount() const { return audioSampleCount_; }
    std::size_t weightFrameCount() const { return weightFrameCount_; }
    std::size_t modelBatchLimit() const { return modelBatchLimit_; }

    // One TimedEmbedding per usable local-speaker mask of every window the stream delivers, in arrival
    // order and then by local speaker. The stream's error, the source's, the models' and cancellation
    // (checked as each window arrives) end the call with nothing returned.
    std::vector<TimedEmbedding> extractEmbeddings(const AudioSampleSource& audioSource,
                                                  platform::AsyncThrowingStream<SegmentationChunk>& stream,
                                                  std::stop_token stop = {}) const;
    // The same over a finished segmentation.
    std::vector<TimedEmbedding> extractEmbeddings(const AudioSampleSource& audioSource,
                                                  const SegmentationOutput& segmentation,
                                                  std::stop_token stop = {}) const;
    std::vector<TimedEmbedding> extractEmbeddings(const std::vector<float>& audio,
                                                  const SegmentationOutput& segmentation,
                                                  std::stop_token stop = {}) const;

    // The raw embedding of [startSeconds, endSeconds), at most one window of it, with the first frames
    // weighted as the span's share of a window. An empty span is processingFailed.
    std::vector<float> embedSpan(const AudioSampleSource& audioSource, double startSeconds,
                                 double endSeconds) const;

    // The FBank input: the first min(audioSampleCount, length) samples, zeros after them.
    std::shared_ptr<platform::MultiArray> prepareFbankInput(std::span<const float> samples,
                                                            std::size_t length) const;
    // The weights input: the first weightFrameCount weights, zeros after them.
    std::shared_ptr<platform::MultiArray> prepareWeightsInput(std::span<const float> weights) const;
    // One batch prediction; the features of each input, in order.
    std::vector<std::shared_ptr<platform::MultiArray>>
    runFbankBatch(const std::vector<std::shared_ptr<platform::MultiArray>>& audioArrays) const;
    std::shared_ptr<platform::MultiArray>
    runFbankModel(const std::shared_ptr<platform::MultiArray>& audio) const;
    // Every value of the "embedding" output, in row-major order.
    std::vector<float> runEmbeddingModel(const std::shared_ptr<platform::MultiArray>& fbankFeatures,
                                         const std::shared_ptr<platform::MultiArray>& weights) const;

    // The cosine of two masks; 0 for an empty mask, differing lengths or a zero norm.
    static float maskCosineSimilarity(std::span<const float> a, std::span<const float> b);

    // The element count a multi-array input takes: its last fixed dimension, else the one before,
    // else the fallback (also for no constraint or an empty shape).
    static std::size_t resolveElementCount(const std::optional<platform::MultiArrayConstraint>& from,
                                           std::size_t fallback);
    // The rank of the constraint's first enumerated shape, else of its default shape, else the number
    // of its size ranges.
    static std::size_t dimensionHint(const platform::MultiArrayConstraint& constraint);
    // A concrete shape: flexible (0) dimensions take the fallback's value at their position (its last
    // value past its end, 1 when it is empty).
    static std::vector<std::size_t> sanitizedShape(const platform::MultiArrayConstraint& from,
                                                   const std::vector<std::size_t>& fallback);
    static std::vector<std::size_t> sanitizedShape(const std::vector<std::size_t>& shape,
                                                   const std::vector<std::size_t>& fallback);

private:
    std::shared_ptr<platform::Model> fbankModel_;
    std::shared_ptr<platform::Model> embeddingModel_;
    PLDATransform pldaTransform_;
    OfflineDiarizerConfig config_;
    AppLogger logger_;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
    std::vector<std::size_t> fbankInputShape_;
    std::vector<std::size_t> weightInputShape_;
    std::size_t audioSampleCount_ = 1;
    std::size_t weightFrameCount_ = defaultWeightFrameCount;
    std::size_t modelBatchLimit_ = 1;
};

} // namespace sonqua
