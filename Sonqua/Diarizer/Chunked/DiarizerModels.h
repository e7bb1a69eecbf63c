#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Hub/ModelHub.h"

namespace sonqua {

// The chunked diarizer's two models: pyannote segmentation and the WeSpeaker embedding, fetched into
// the package's model cache from the hub and loaded there, or loaded from compiled bundles the caller
// has. Copies share the loaded models.
struct DiarizerModels {
    std::shared_ptr<platform::Model> segmentationModel;
    std::shared_ptr<platform::Model> embeddingModel;
    // Seconds spent obtaining both models, downloads included.
    double compilationDuration = 0;

    // "pyannote_segmentation.mlmodelc" and "wespeaker_v2.mlmodelc".
    static std::set<std::string> requiredModelNames();
    // The models root's "speaker-diarization" folder.
    static std::filesystem::path defaultModelsDirectory();
    // All compute units, or CPU and Neural Engine when the environment has "CI" (read at each call);
    // low-precision GPU accumulation allowed.
    static platform::ModelConfiguration defaultConfiguration();

    // Loads both models through the hub, which works in the parent of `directory` (by default
    // defaultModelsDirectory()) and downloads what is missing; a failed load is repaired once by
    // purging the cache and fetching again. Only the configuration's compute units are used. The hub's
    // errors pass through; a model missing from its result is DiarizerError::modelDownloadFailed.
    static DiarizerModels
    download(const std::optional<std::filesystem::path>& directory = std::nullopt,
             const std::optional<platform::ModelConfiguration>& configuration = std::nullopt,
             const DownloadProgressHandler& progressHandler = {}, const DownloadContext& context = {});
    static DiarizerModels
    downloadIfNeeded(const std::optional<std::filesystem::path>& directory = std::nullopt,
                     const std::optional<platform::ModelConfiguration>& configuration = std::nullopt,
                     const DownloadProgressHandler& progressHandler = {},
                     const DownloadContext& context = {});
    static DiarizerModels
    load(const std::optional<std::filesystem::path>& directory,
         const std::optional<platform::ModelConfiguration>& configuration = std::nullopt,
         const DownloadProgressHandler& progressHandler = {}, const DownloadContext& context = {});
    // Two compiled bundles, loaded with the configuration (by default defaultConfiguration()); the
    // runtime's errors pass through.
    static DiarizerModels
    load(const std::filesystem::path& localSegmentationModel,
         const std::filesystem::path& localEmbeddingModel,
         const std::optional<platform::ModelConfiguration>& configuration = std::nullopt);

    // The pair out of the hub's table; DiarizerError::modelDownloadFailed when either is missing.
    static DiarizerModels fromLoadedModels(const ModelHub::ModelTable& models, double compilationDuration);
};

} // namespace sonqua
