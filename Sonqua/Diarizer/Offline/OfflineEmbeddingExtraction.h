#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <vector>

#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/Audio/AudioSampleSource.h"
#include "Sonqua/Diarizer/Offline/SegmentationChunk.h"
#include "Sonqua/Diarizer/Offline/TimedEmbedding.h"
#include "Sonqua/Diarizer/Offline/WeightInterpolation.h"

namespace sonqua {

class OfflineEmbeddingExtractor;

// One streaming extraction over an extractor's models: windows are taken from the stream as they come,
// their FBank features computed in batches, every usable local-speaker mask embedded (or its embedding
// reused within a batch when the mask repeats) and the embeddings projected by PLDA in batches. An
// object serves one run.
class OfflineEmbeddingExtraction {
public:
    // Rho vectors for a batch of embeddings, one per embedding.
    using RhoTransform = std::function<std::vector<std::vector<double>>(
        const std::vector<std::vector<float>>&, std::stop_token)>;

    // `rhoTransform` is the extractor's PLDA transform when empty.
    explicit OfflineEmbeddingExtraction(const OfflineEmbeddingExtractor& extractor,
                                        RhoTransform rhoTransform = {});

    // The embeddings of every window of the stream, in arrival order and then by local speaker. A rho
    // count that differs from the batch it was asked for is OfflineDiarizationError::processingFailed.
    std::vector<TimedEmbedding> run(const AudioSampleSource& audioSource,
                                    platform::AsyncThrowingStream<SegmentationChunk>& stream,
                                    std::stop_token stop);

private:
    struct BatchWindow {
        std::int64_t chunkIndex = 0;
        double offsetSeconds = 0;
        double frameDuration = 0;
        std::vector<std::vector<float>> speakerWeights;
    };
    struct CachedSpeakerEmbedding {
        std::vector<float> mask;
        std::vector<float> embedding;
    };
    using Clock = std::chrono::steady_clock;

    void warmUp();
    void addWindow(const SegmentationChunk& chunk);
    void runFbankBatch();
    void processWindow(const BatchWindow& window, const std::shared_ptr<platform::MultiArray>& features);
    void runPldaBatch();
    const WeightInterpolation::InterpolationCoefficients& coefficientsFor(std::size_t frames);
    void logDiagnostics() const;

    const OfflineEmbeddingExtractor& extractor_;
    RhoTransform rhoTransform_;
    const AudioSampleSource* source_ = nullptr;
    std::stop_token stop_;
    std::size_t pldaBatch_ = 1;
    std::size_t fbankBatch_ = 1;
    std::int64_t totalSamples_ = 0;
    std::vector<float> samples_;

    std::vector<std::shared_ptr<platform::MultiArray>> fbankInputs_;
    std::vector<BatchWindow> batchWindows_;
    std::vector<std::vector<float>> pendingEmbeddings_;
    std::vector<TimedEmbedding> pendingRecords_;
    std::map<std::size_t, CachedSpeakerEmbedding> reuseCache_;
    std::map<std::size_t, WeightInterpolation::InterpolationCoefficients> coefficients_;
    std::vector<TimedEmbedding> results_;

    Clock::duration fbankTime_{};
    Clock::duration maskTime_{};
    Clock::duration resampleTime_{};
    Clock::duration embeddingTime_{};
    Clock::duration pldaTime_{};
    std::int64_t windows_ = 0;
    std::int64_t fbankBatches_ = 0;
    std::int64_t pldaBatches_ = 0;
    std::int64_t transformed_ = 0;
    std::int64_t evaluations_ = 0;
    std::int64_t validMasks_ = 0;
    std::int64_t fallbackMasks_ = 0;
    std::int64_t emptyMasks_ = 0;
    std::int64_t reused_ = 0;
    double activeSum_ = 0;
};

} // namespace sonqua
