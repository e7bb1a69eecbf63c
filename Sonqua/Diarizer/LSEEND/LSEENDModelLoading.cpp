// Finding, downloading and loading the LS-EEND bundle of a variant and step size.
#include <fmt/format.h>

#include "Sonqua/Diarizer/LSEEND/LSEENDError.h"
#include "Sonqua/Diarizer/LSEEND/LSEENDModel.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"

namespace sonqua {

namespace fs = std::filesystem;

// Resolves the bundle's path under the models root, fetches it only if that path is absent, and
// hands it to the constructor, whose errors reach the caller unchanged. Each call builds a new
// model with its own lock; nothing here shares loaded instances.
std::shared_ptr<LSEENDModel> LSEENDModel::loadFromHuggingFace(ModelNames::LSEEND::Variant variant,
                                                              ModelNames::LSEEND::StepSize stepSize,
                                                              const std::optional<fs::path>& cacheDirectory,
                                                              platform::ComputeUnits computeUnits,
                                                              const DownloadProgressHandler&) {
    const AppLogger logger("LS-EEND Model");
    const fs::path root = cacheDirectory.value_or(MLModelConfigurationUtils::defaultModelsDirectory());
    // Runs before the cache test, so the root is created even when nothing has to be downloaded.
    HubFiles::createDirectories(root);
    const Repo repo = variant.repo();
    const fs::path repoFolder = root / repo.folderName();
    // The same relative path serves as the local location under the repository folder and as the
    // path requested from the hub, so the two must stay in step.
    const std::string relativePath =
        fmt::format("{}/{}", repo.subPath().value_or(""), variant.fileName(stepSize));
    const fs::path modelPath = repoFolder / relativePath;

    if (!HubFiles::exists(modelPath)) {
        logger.info(fmt::format("Models not found in cache at {}; downloading {}\u2026", modelPath.string(),
                                relativePath));
        ModelHub::download(repo, relativePath, repoFolder, DownloadConfig::defaultConfig(), {}, {});
    }
    // Also passes straight through on a cache hit; after a download it turns a missing bundle into
    // an error naming both paths, before the runtime tries to open it.
    if (!HubFiles::exists(modelPath)) {
        throw LSEENDError::initializationFailedError(
            fmt::format("HF download completed but mlmodelc missing at {}. Expected HF path: {}",
                        modelPath.string(), relativePath));
    }
    return std::make_shared<LSEENDModel>(modelPath, computeUnits);
}

} // namespace sonqua
