/*
 * Finds, fetches and loads the files of one SenseVoice precision. Paths are built from the models
 * root and the repository's folder name, and one list of required files both decides whether the
 * folder is complete and tells the hub what a load needs. downloadAndLoad() hands the hub load()
 * as its callback, whereas download() only fills the folder and leaves loading to the caller. No
 * state is kept between calls apart from the logger.
 */
#include "Sonqua/ASR/SenseVoice/SenseVoiceModels.h"

#include <fmt/format.h>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelCache.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Hub/RequiredModel.h"
#include "Sonqua/Shared/Recognition/VocabularyFile.h"

namespace sonqua {

namespace fs = std::filesystem;

const AppLogger& SenseVoiceModels::logger() {
    static const AppLogger shared("SenseVoiceModels");
    return shared;
}

fs::path SenseVoiceModels::modelsRootDirectory() {
    return modelsRootDirectoryOrTemporary();
}

fs::path SenseVoiceModels::modelDirectory() {
    return modelsRootDirectory() / Repo(Repo::senseVoiceSmall).folderName();
}

// Two entries are complete file names already, while the encoder's model name still needs its
// suffix; load() passes that same name without one.
std::set<std::string> SenseVoiceModels::requiredFiles(SenseVoiceEncoderPrecision precision) {
    return {std::string(ModelNames::SenseVoice::preprocessorFile),
            std::string(precision.encoderModelName()) + ".mlmodelc",
            std::string(ModelNames::SenseVoice::vocabularyFile)};
}

SenseVoiceModels SenseVoiceModels::downloadAndLoad(SenseVoiceEncoderPrecision precision,
                                                   const DownloadProgressHandler& progressHandler,
                                                   const DownloadContext& context) {
    // The hub is given the root and load() the folder beneath it, so both must derive from the
    // same root and repository name.
    const fs::path directory = modelDirectory();
    return ModelHub::loadWithRecovery(
        Repo::senseVoiceSmall, modelsRootDirectory(), requiredFiles(precision), precision.rawValue(),
        DownloadConfig::defaultConfig(), progressHandler, [&] { return load(directory, precision); },
        context);
}

fs::path SenseVoiceModels::download(SenseVoiceEncoderPrecision precision, bool force,
                                    const DownloadProgressHandler& progressHandler,
                                    const DownloadContext& context) {
    const fs::path directory = modelDirectory();
    if (force) {
        // A failure to delete is no reason not to download; links are removed, never followed.
        try {
            // Only a file error is swallowed; any other exception leaves the function before
            // anything is downloaded.
            HubFiles::removeAll(directory);
        } catch (const platform::FileError&) {
        }
    } else if (modelsExist(directory, precision)) {
        logger().info("SenseVoice models already present at: " + directory.string());
        return directory;
    }
    logger().info("Downloading SenseVoice models from HuggingFace...");
    ModelHub::download(Repo::senseVoiceSmall, modelsRootDirectory(), precision.rawValue(), {},
                       DownloadConfig::defaultConfig(), progressHandler, std::nullopt, context);
    logger().info("Successfully downloaded SenseVoice models");
    return directory;
}

SenseVoiceModels SenseVoiceModels::load(const fs::path& directory, SenseVoiceEncoderPrecision precision) {
    // Filled locally and returned only when both models and the vocabulary have loaded, so a throw
    // at any step hands the caller no half-filled set.
    SenseVoiceModels models;
    models.preprocessor = loadRequiredModel("SenseVoice", ModelNames::SenseVoice::preprocessor, directory,
                                            platform::ComputeUnits::cpuOnly);
    models.encoder = loadRequiredModel("SenseVoice", precision.encoderModelName(), directory,
                                       precision.encoderComputeUnits());
    const Vocabulary pieces =
        VocabularyFile::readArrayOrDict(directory / ModelNames::SenseVoice::vocabularyFile);
    // The pieces are copied into the ordered map the struct holds, so the size logged below counts
    // distinct ids.
    models.vocabulary = std::map<int, std::string>(pieces.begin(), pieces.end());
    logger().info(fmt::format("Loaded SenseVoice (encoder: {}, vocab: {})", precision.rawValue(),
                              models.vocabulary.size()));
    return models;
}

bool SenseVoiceModels::modelsExist(const fs::path& directory, SenseVoiceEncoderPrecision precision) {
    return ModelCache::incompleteFiles(directory, requiredFiles(precision)).empty();
}

} // namespace sonqua
