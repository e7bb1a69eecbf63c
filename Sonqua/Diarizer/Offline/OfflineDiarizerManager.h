#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/Audio/AudioSampleSource.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizerConfig.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizerModels.h"
#include "Sonqua/Diarizer/Offline/PreparedDiarization.h"
#include "Sonqua/Diarizer/Speakers/DiarizationResult.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadContext.h"

namespace sonqua {

// The whole-recording diarizer: prepares (downloading when needed) and warms up its models, then diarizes a
// recording in two stages, segmentation streamed into embedding extraction, then clustering and
// reconstruction. Audio given as samples or a source is mono float at the configured rate; only the file
// form converts. Calls are blocking and thread-safe: each run works on a snapshot of the installed models,
// which a later load replaces.
class OfflineDiarizerManager {
public:
    // (windows segmented so far, estimated windows), from the segmentation thread.
    using ProgressCallback = std::function<void(std::int64_t processed, std::int64_t total)>;

    explicit OfflineDiarizerManager(OfflineDiarizerConfig config = {});

    const OfflineDiarizerConfig& config() const { return config_; }
    // The installed models, or null.
    std::shared_ptr<const OfflineDiarizerModels> models() const;

    // Installs models loaded elsewhere; neither checked nor warmed up.
    void initialize(OfflineDiarizerModels models);

    // Loads the models below `directory` (by default the package's models folder), downloading what is
    // missing, and warms them up; does nothing when models are installed, unless `forceRedownload`, which
    // first removes the cached repository. A failed load is retried once after removing the cache; the
    // second error is thrown and the models installed before stay.
    void prepareModels(const std::optional<std::filesystem::path>& directory = std::nullopt,
                       const std::optional<platform::ModelConfiguration>& configuration = std::nullopt,
                       bool forceRedownload = false, const DownloadContext& context = {});

    DiarizationResult process(const std::vector<float>& audio, const ProgressCallback& progressCallback = {},
                              std::stop_token stop = {});
    DiarizationResult process(std::shared_ptr<AudioSampleSource> audioSource, double audioLoadingSeconds,
                              const ProgressCallback& progressCallback = {}, std::stop_token stop = {});
    // Converts the file into a temporary disk-backed source, removed again on every way out.
    DiarizationResult process(const std::filesystem::path& file,
                              const ProgressCallback& progressCallback = {}, std::stop_token stop = {});

    // The configuration is validated first; without models the default folder is loaded.
    PreparedDiarization prepare(const std::vector<float>& audio,
                                const ProgressCallback& progressCallback = {}, std::stop_token stop = {});
    PreparedDiarization prepare(std::shared_ptr<AudioSampleSource> audioSource, double audioLoadingSeconds,
                                const ProgressCallback& progressCallback = {}, std::stop_token stop = {});

    // Without models OfflineDiarizationError::modelNotLoaded "offline-diarizer".
    DiarizationResult cluster(const PreparedDiarization& prepared) const;

private:
    void install(OfflineDiarizerModels models);
    void prewarmModelsIfNeeded(const OfflineDiarizerModels& models) const;
    void prewarmSegmentationModel(const OfflineDiarizerModels& models) const;
    void prewarmEmbeddingStack(const OfflineDiarizerModels& models) const;
    static void purgeDiarizerRepo(const std::filesystem::path& folder);

    AppLogger logger_;
    OfflineDiarizerConfig config_;
    mutable std::mutex mutex_;
    std::shared_ptr<const OfflineDiarizerModels> models_;
};

} // namespace sonqua
