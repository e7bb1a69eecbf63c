#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Sonqua/Diarizer/Chunked/DiarizerConfig.h"
#include "Sonqua/Diarizer/Chunked/DiarizerModels.h"
#include "Sonqua/Diarizer/Chunked/EmbeddingExtractor.h"
#include "Sonqua/Diarizer/Chunked/SegmentActivity.h"
#include "Sonqua/Diarizer/Chunked/SegmentationProcessor.h"
#include "Sonqua/Diarizer/Speakers/AudioValidationResult.h"
#include "Sonqua/Diarizer/Speakers/DiarizationResult.h"
#include "Sonqua/Diarizer/Speakers/Speaker.h"
#include "Sonqua/Diarizer/Speakers/SpeakerManager.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// Who spoke when in a whole 16 kHz recording: the audio is cut into fixed chunks, each chunk's three
// local speakers come from the segmentation model, each gets an embedding, and the embeddings are
// matched in a speaker database that lives as long as the manager, so identities carry over from chunk
// to chunk and from run to run. Segments of each chunk come out in start order, chunk after chunk,
// never merged. Takes no lock: one caller at a time.
class DiarizerManager {
public:
    // Seconds of audio one segmentation frame stands for.
    static constexpr double frameSeconds = 0.016875;
    // The segmentation model's input length: 10 s at 16 kHz, whatever the chunk length.
    static constexpr std::size_t segmentationSamples = 160000;

    explicit DiarizerManager(DiarizerConfig config = DiarizerConfig::defaultConfig());

    const DiarizerConfig& config() const { return config_; }
    bool isAvailable() const { return models_.has_value(); }
    std::shared_ptr<platform::Model> segmentationModel() const;

    // Installs (or replaces) the models and an embedding extractor over the embedding model.
    void initialize(DiarizerModels models);
    // Drops the models; the embedding extractor and the speaker database stay.
    void cleanup();

    const SegmentationProcessor& segmentationProcessor() const { return segmentationProcessor_; }
    const std::shared_ptr<EmbeddingExtractor>& embeddingExtractor() const { return embeddingExtractor_; }
    void setEmbeddingExtractor(std::shared_ptr<EmbeddingExtractor> extractor) {
        embeddingExtractor_ = std::move(extractor);
    }
    SpeakerManager& speakerManager() { return speakerManager_; }
    const SpeakerManager& speakerManager() const { return speakerManager_; }
    void setSpeakerManager(SpeakerManager manager) { speakerManager_ = std::move(manager); }

    static bool validateEmbedding(std::span<const float> embedding);
    static AudioValidationResult validateAudio(std::span<const float> samples);
    // Preloads speakers, keeping stored ones (and the permanent ones above all).
    void initializeKnownSpeakers(const std::vector<Speaker>& speakers);

    // One embedding of the whole input under a mask of ones as long as the segmentation model's frame
    // count. Throws notInitialized, processingFailed when the model's description gives no frame count,
    // embeddingExtractionFailed, and the components' errors.
    std::vector<float> extractSpeakerEmbedding(std::span<const float> samples) const;

    // The chunked run. The sample rate converts seconds to samples and back; the audio must already be
    // 16 kHz. Progress goes from chunk to chunk and ends with 1.0. Throws notInitialized without models,
    // processingFailed for a chunk length of 0 or sizes beyond 64 bits or a zero step (before any chunk),
    // and the first chunk's error that stops the run.
    DiarizationResult performCompleteDiarization(std::span<const float> samples, int sampleRate = 16000,
                                                 double atTime = 0,
                                                 std::function<void(double)> progress = {});

private:
    struct ChunkGeometry {
        std::int64_t chunkSize;
        std::int64_t step;
    };
    struct ChunkResult {
        std::vector<TimedSpeakerSegment> segments;
        double segmentationSeconds = 0;
        double embeddingSeconds = 0;
        double clusteringSeconds = 0;
    };

    ChunkGeometry chunkGeometry(int sampleRate) const;
    ChunkResult processChunkWithSpeakerTracking(std::span<const float> chunk, double chunkOffset,
                                                std::vector<float>& buffer, std::size_t chunkSize);
    std::vector<TimedSpeakerSegment> createTimedSegments(const SegmentActivity& activity,
                                                         const std::vector<float>& speakerActivity,
                                                         const std::vector<std::string>& speakerIds,
                                                         const std::vector<std::vector<float>>& embeddings,
                                                         double chunkOffset) const;

    AppLogger logger_;
    DiarizerConfig config_;
    std::optional<DiarizerModels> models_;
    SegmentationProcessor segmentationProcessor_;
    std::shared_ptr<EmbeddingExtractor> embeddingExtractor_;
    SpeakerManager speakerManager_;
};

} // namespace sonqua
