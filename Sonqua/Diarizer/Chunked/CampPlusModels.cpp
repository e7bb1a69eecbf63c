/*
 * Gets the two CAM++ models onto disk and into memory. The presence check decides whether the hub
 * is asked at all, and the folder that download returns is what load reads, so both steps must
 * agree on one location.
 */
#include "Sonqua/Diarizer/Chunked/CampPlusModels.h"

#include <string>
#include <string_view>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Hub/RequiredModel.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

// Built on first use and shared by the functions below.
const AppLogger& campPlusLogger() {
    static const AppLogger shared("CampPlusModels");
    return shared;
}

} // namespace

fs::path CampPlusModels::modelsDirectory() {
    return MLModelConfigurationUtils::defaultModelsDirectory(Repo::campPlus);
}

bool CampPlusModels::modelsExist(const fs::path& directory) {
    // One file alone counts as absent, so a half-present pair leads to a new download.
    return HubFiles::exists(directory / ModelNames::CampPlus::preprocessorFile) &&
           HubFiles::exists(directory / ModelNames::CampPlus::modelFile);
}

fs::path CampPlusModels::download(bool force, const DownloadProgressHandler& progressHandler,
                                  const DownloadContext& context) {
    const fs::path directory = modelsDirectory();
    if (force) {
        // A failure to delete is no reason not to download; links are removed, never followed.
        try {
            // Removing the folder first keeps old files from being taken for the new ones. Only
            // file errors are swallowed; other exceptions leave the function.
            HubFiles::removeAll(directory);
        } catch (const platform::FileError&) {
        }
    } else if (modelsExist(directory)) {
        campPlusLogger().info("CAM++ models already present at: " + directory.string());
        return directory;
    }
    campPlusLogger().info("Downloading CAM++ models from HuggingFace...");
    // The hub is handed the parent folder, while callers get the model folder itself, so the
    // download has to end up under that folder's name for load to find it.
    ModelHub::download(Repo::campPlus, directory.parent_path(), std::nullopt, {},
                       DownloadConfig::defaultConfig(), progressHandler, std::nullopt, context);
    return directory;
}

CampPlusModels CampPlusModels::load(const fs::path& directory) {
    // Filled one after the other; if the second load throws, the first model is released with this
    // local.
    CampPlusModels models;
    models.preprocessor = loadRequiredModel("CAM++", ModelNames::CampPlus::preprocessor, directory,
                                            platform::ComputeUnits::cpuOnly);
    models.model =
        loadRequiredModel("CAM++", ModelNames::CampPlus::model, directory, platform::ComputeUnits::cpuAndGPU);
    campPlusLogger().info("Loaded CAM++ speaker-embedding models");
    return models;
}

CampPlusModels CampPlusModels::downloadAndLoad(const DownloadProgressHandler& progressHandler,
                                               const DownloadContext& context) {
    return load(download(false, progressHandler, context));
}

} // namespace sonqua
