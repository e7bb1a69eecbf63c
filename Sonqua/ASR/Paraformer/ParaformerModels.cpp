/*
 * Locates, downloads, checks and loads the Paraformer models for one precision. requiredFiles
 * supplies the list that both the presence check and the hub's load go by, so a bundle added to
 * load has to be added there too. download only puts files on disk and returns their folder, while
 * downloadAndLoad passes load to the hub as a callback and returns the loaded set. load and
 * modelsExist work on whatever folder the caller names; the two download paths use modelDirectory.
 */
#include "Sonqua/ASR/Paraformer/ParaformerModels.h"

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

const AppLogger& ParaformerModels::logger() {
    static const AppLogger shared("ParaformerModels");
    return shared;
}

fs::path ParaformerModels::modelsRootDirectory() {
    return modelsRootDirectoryOrTemporary();
}

fs::path ParaformerModels::modelDirectory() {
    return modelsRootDirectory() / Repo(Repo::paraformerLargeZh).folderName();
}

// The encoder and decoder names come without an extension, so it is added here: int8 gives
// "ParaformerEncoder_int8.mlmodelc". The other three entries are the same for both precisions.
std::set<std::string> ParaformerModels::requiredFiles(ParaformerPrecision precision) {
    return {std::string(ModelNames::ParaformerZh::preprocessorFile),
            std::string(precision.encoderModelName()) + ".mlmodelc",
            std::string(ModelNames::ParaformerZh::cifAlphasFile),
            std::string(precision.decoderModelName()) + ".mlmodelc", "vocab.json"};
}

ParaformerModels ParaformerModels::downloadAndLoad(ParaformerPrecision precision,
                                                   const DownloadProgressHandler& progressHandler,
                                                   const DownloadContext& context) {
    const fs::path directory = modelDirectory();
    // The hub is given the root and the repo, whereas the callback reads modelDirectory(), so both
    // must lead to the same folder. The callback borrows its locals by reference and must run
    // before this call returns.
    return ModelHub::loadWithRecovery(
        Repo::paraformerLargeZh, modelsRootDirectory(), requiredFiles(precision), std::nullopt,
        DownloadConfig::defaultConfig(), progressHandler, [&] { return load(directory, precision); },
        context);
}

fs::path ParaformerModels::download(ParaformerPrecision precision, bool force,
                                    const DownloadProgressHandler& progressHandler,
                                    const DownloadContext& context) {
    const fs::path directory = modelDirectory();
    // force also skips the presence check, so even a complete folder is fetched again.
    if (force) {
        // A failure to delete is no reason not to download; links are removed, never followed.
        try {
            HubFiles::removeAll(directory);
        } catch (const platform::FileError&) {
        }
    } else if (modelsExist(directory, precision)) {
        logger().info("Paraformer models already present at: " + directory.string());
        return directory;
    }
    logger().info("Downloading Paraformer models from HuggingFace...");
    ModelHub::download(Repo::paraformerLargeZh, modelsRootDirectory(), std::nullopt, {},
                       DownloadConfig::defaultConfig(), progressHandler, std::nullopt, context);
    logger().info("Successfully downloaded Paraformer models");
    return directory;
}

ParaformerModels ParaformerModels::load(const fs::path& directory, ParaformerPrecision precision) {
    const auto neuralEngine = platform::ComputeUnits::cpuAndNeuralEngine;
    // If any step below throws, the partly filled set is released with its models, so a caller
    // gets the whole set or an exception.
    ParaformerModels models;
    models.preprocessor = loadRequiredModel("Paraformer", ModelNames::ParaformerZh::preprocessor, directory,
                                            platform::ComputeUnits::cpuOnly);
    models.encoder = loadRequiredModel("Paraformer", precision.encoderModelName(), directory, neuralEngine);
    models.cifAlphas =
        loadRequiredModel("Paraformer", ModelNames::ParaformerZh::cifAlphas, directory, neuralEngine);
    models.decoder = loadRequiredModel("Paraformer", precision.decoderModelName(), directory, neuralEngine);
    const Vocabulary pieces = VocabularyFile::readArrayOrDict(directory / "vocab.json");
    models.vocabulary = std::map<int, std::string>(pieces.begin(), pieces.end());
    logger().info(fmt::format("Loaded Paraformer (encoder/decoder: {}, vocab: {})", precision.rawValue(),
                              models.vocabulary.size()));
    return models;
}

// The answer holds for one precision only: a folder with just the int8 encoder and decoder does
// not count as present for fp16.
bool ParaformerModels::modelsExist(const fs::path& directory, ParaformerPrecision precision) {
    return ModelCache::incompleteFiles(directory, requiredFiles(precision)).empty();
}

} // namespace sonqua
