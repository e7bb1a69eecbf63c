/*
 * Finds, fetches and loads the two FSMN models. The path runs from download, which settles on a
 * folder and fills it if needed, to load, which opens both models from it; downloadAndLoad chains
 * the two. There is no state beyond a shared logger, so calls meet only in the folder on disk.
 */
#include "Sonqua/Audio/FsmnVadModels.h"

#include <string>
#include <string_view>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Hub/RequiredModel.h"

namespace sonqua {

namespace fs = std::filesystem;

const AppLogger& FsmnVadModels::logger() {
    // Built on the first call and then shared by the static methods here. Initialisation of a
    // function-local static is thread-safe in C++.
    static const AppLogger shared("FsmnVadModels");
    return shared;
}

fs::path FsmnVadModels::modelsRootDirectory() {
    return modelsRootDirectoryOrTemporary();
}

// One model alone counts as absent, so a half-filled folder sends download back to the hub.
bool FsmnVadModels::modelsExist(const fs::path& directory) {
    return HubFiles::exists(directory / ModelNames::FsmnVad::preprocessorFile) &&
           HubFiles::exists(directory / ModelNames::FsmnVad::scorerFile);
}

fs::path FsmnVadModels::download(bool force, const DownloadProgressHandler& progressHandler,
                                 const DownloadContext& context) {
    const fs::path root = modelsRootDirectory();
    const fs::path directory = root / Repo(Repo::fsmnVad).folderName();
    if (force) {
        // A failure to delete is no reason not to download; links are removed, never followed.
        try {
            HubFiles::removeAll(directory);
        } catch (const platform::FileError&) {
        }
    } else if (modelsExist(directory)) {
        logger().info("FSMN-VAD models already present at: " + directory.string());
        return directory;
    }
    logger().info("Downloading FSMN-VAD models from HuggingFace...");
    // The hub is given the root, while the returned path is worked out here from the repo's folder
    // name; the two must agree for load to find the files.
    ModelHub::download(Repo::fsmnVad, root, std::nullopt, {}, DownloadConfig::defaultConfig(),
                       progressHandler, std::nullopt, context);
    return directory;
}

FsmnVadModels FsmnVadModels::load(const fs::path& directory) {
    FsmnVadModels models;
    // The pair is built in a local value, so an exception from either load leaves the caller with
    // no half-filled pair.
    models.preprocessor = loadRequiredModel("FSMN-VAD", ModelNames::FsmnVad::preprocessor, directory,
                                            platform::ComputeUnits::cpuOnly);
    models.scorer = loadRequiredModel("FSMN-VAD", ModelNames::FsmnVad::scorer, directory,
                                      platform::ComputeUnits::cpuAndNeuralEngine);
    logger().info("Loaded FSMN-VAD models");
    return models;
}

FsmnVadModels FsmnVadModels::downloadAndLoad(const DownloadProgressHandler& progressHandler,
                                             const DownloadContext& context) {
    return load(download(false, progressHandler, context));
}

} // namespace sonqua
