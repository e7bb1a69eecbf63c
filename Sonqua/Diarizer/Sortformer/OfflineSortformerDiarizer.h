#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>

#include "Platform/ML/ComputeUnits.h"
#include "Sonqua/Audio/AudioMelSpectrogram.h"
#include "Sonqua/Diarizer/Sortformer/OfflineSortformerConfig.h"
#include "Sonqua/Diarizer/Sortformer/OfflineSortformerModels.h"
#include "Sonqua/Diarizer/Timeline/DiarizerTimeline.h"
#include "Sonqua/Diarizer/Timeline/DiarizerTimelineConfig.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {

// Who speaks when in a whole recording at once: the recording's log-mel features go through the
// offline Sortformer model in overlapping fixed windows; each window's slots are mapped onto those
// the earlier windows filled (SortformerSpeakerStitcher), overlapping frames are averaged half and
// half, and the frame-by-speaker matrix becomes a complete timeline. Safe from any thread: a run holds
// the diarizer's lock throughout, and nothing survives between runs but the models.
class OfflineSortformerDiarizer {
public:
    // Without models; the timeline configuration defaults to thresholds 0.5 over the configuration's
    // speakers and frame duration.
    explicit OfflineSortformerDiarizer(
        OfflineSortformerConfig config = OfflineSortformerConfig::offlineV2_1(),
        std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);

    // Load outside the lock, then replace the models; a failed load keeps the previous ones.
    void initialize(const std::filesystem::path& modelPath, platform::ComputeUnits computeUnits);
    void initializeFromHuggingFace(platform::ComputeUnits computeUnits,
                                   const DownloadProgressHandler& progressHandler = {});
    void initialize(OfflineSortformerModels models);

    bool isAvailable() const;
    const OfflineSortformerConfig& config() const { return config_; }

    // Throws SortformerError::notInitialized without models, inferenceFailed for a model output too
    // short for its window; resampling, prediction and timeline errors unchanged. An empty signal
    // gives an empty timeline. With a stop token, stops with platform::CancellationError before the
    // next window once it is requested.
    std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
                                                      std::optional<double> sourceSampleRate = std::nullopt,
                                                      std::stop_token stop = {});
    std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFile,
                                                      std::stop_token stop = {});

private:
    std::shared_ptr<DiarizerTimeline> processCompleteLocked(std::span<const float> samples,
                                                            std::stop_token stop);

    AppLogger logger_;
    const OfflineSortformerConfig config_;
    DiarizerTimelineConfig timelineConfig_;
    AudioMelSpectrogram melSpectrogram_;
    mutable std::mutex mutex_;
    std::optional<OfflineSortformerModels> models_;
};

} // namespace sonqua
