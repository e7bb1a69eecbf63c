#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Hub/ModelHub.h"

namespace sonqua {

// The offline diarizer's loaded model set: segmentation, FBank front end, speaker embedding and the
// PLDA projection, plus the PLDA psi vector (one between-speaker variance per rho dimension). Copies
// share the models.
struct OfflineDiarizerModels {
    std::shared_ptr<platform::Model> segmentationModel;
    std::shared_ptr<platform::Model> fbankModel;
    std::shared_ptr<platform::Model> embeddingModel;
    std::shared_ptr<platform::Model> pldaRhoModel;
    std::vector<double> pldaPsi;
    // Seconds from the start of load() until the set was complete, downloads included.
    double compilationDuration = 0;

    // Application Support/Sonqua/Models: the repository's files live in its "speaker-diarization".
    static std::filesystem::path defaultModelsDirectory();

    // Fetches (through the hub, with its one purge and retry) and loads the four models below the
    // models root (by default defaultModelsDirectory()), then reads the psi vector. Segmentation,
    // embedding and PldaRho run on the configuration's compute units (all by default), FBank always
    // on the CPU alone. The hub's and the runtime's errors pass through; a model missing from the
    // hub's answer is OfflineDiarizationError::modelNotLoaded naming it.
    static OfflineDiarizerModels
    load(const std::optional<std::filesystem::path>& directory = std::nullopt,
         const std::optional<platform::ModelConfiguration>& configuration = std::nullopt,
         const DownloadProgressHandler& progressHandler = {}, const DownloadContext& context = {});

    // The four models out of the hub's two answers (segmentation, embedding and PldaRho; FBank), the
    // first missing one in that order being OfflineDiarizationError::modelNotLoaded naming it.
    static OfflineDiarizerModels fromLoadedModels(const ModelHub::ModelTable& models,
                                                  const ModelHub::ModelTable& frontEnd);

    // The psi values of the first "plda-parameters.json" found directly in `root` or in its
    // "speaker-diarization", "speaker-diarization-coreml" or "speaker-diarization-offline": the
    // little-endian float32 values of "tensors" → "psi" → "data_base64", widened (1 to 3 trailing
    // bytes are dropped). No file, a file over 16 MiB, a wrong structure, text that is not Base64 or
    // fewer than 4 bytes are OfflineDiarizationError::processingFailed; read and JSON parse errors
    // pass through.
    static std::vector<double> readPldaPsi(const std::filesystem::path& root);
};

} // namespace sonqua
