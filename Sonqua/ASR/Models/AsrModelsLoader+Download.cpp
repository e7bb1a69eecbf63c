/*
 * Fills a version's cache folder and checks it. download() resolves the target, returns early when
 * the files are complete, and otherwise sends each model through the hub before
 * ensureVocabularyDownloaded() adds a vocabulary the hub left out. downloadAndLoad() follows this
 * with load(), while isModelValid() tests the default cache folder without calling the hub. No
 * state is kept between calls except the files on disk, so what one call leaves there decides how
 * much the next one does.
 */
#include <fmt/format.h>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/ML/Model.h"
#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "Sonqua/ASR/Models/AsrModelsLogger.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Recognition/AsrModelFiles.h"
#include "Sonqua/Shared/Recognition/VocabularyFile.h"

namespace sonqua {

namespace {

namespace fs = std::filesystem;
using platform::ComputeUnits;

// Removes the repository folder the download works in. A link there is removed itself, and removal
// never descends through links, so nothing outside the models root is touched.
void removeWorkFolder(const fs::path& folder) {
    if (HubFiles::exists(folder)) {
        HubFiles::removeAll(folder);
    }
}

} // namespace

fs::path AsrModelsLoader::download(std::optional<fs::path> to, bool force, AsrModelVersion version,
                                   ParakeetEncoderPrecision encoderPrecision,
                                   const DownloadProgressHandler& progressHandler,
                                   const DownloadContext& context) {
    const AppLogger& logger = asrModelsLogger();
    const fs::path target = to.value_or(AsrModelFiles::defaultCacheDirectory(version));
    logger.info("Downloading ASR models to: " + target.string());
    const fs::path root = AsrModelFiles::modelsRoot(target);
    const auto variant = AsrModelFiles::hubVariant(version, encoderPrecision);
    // Removal has to come before the hub calls, or they would find the old files. A forced run
    // also skips the modelsExist() test, so it goes to the hub even when there was nothing to
    // remove.
    if (force) {
        removeWorkFolder(AsrModelFiles::repositoryFolder(target, version));
    } else if (AsrModelFiles::modelsExist(target, version, encoderPrecision)) {
        logger.info("ASR models already present at: " + target.string());
        return target;
    }

    // These are the units load() falls back to without a configuration, so the test load runs
    // under the same choice as a default load.
    const ComputeUnits units = defaultConfiguration().computeUnits;
    const AsrModelFiles::FileNames names = AsrModelFiles::getModelFileNames(version, encoderPrecision);
    const std::string preprocessorFile(AsrModelFiles::preprocessorFile);
    std::vector<std::pair<std::string, ComputeUnits>> files;
    // A fused version has no encoder file of its own: three files are fetched and the preprocessor
    // gets the default units. A split version has four, with the preprocessor held to the CPU.
    if (version.hasFusedEncoder()) {
        files = {{preprocessorFile, units}, {names.decoder, units}, {names.joint, units}};
    } else {
        files = {{preprocessorFile, ComputeUnits::cpuOnly},
                 {names.encoder, units},
                 {names.decoder, units},
                 {names.joint, units}};
    }
    // Each fetch also proves that its model loads; the loaded model is dropped.
    for (const auto& [file, computeUnits] : files) {
        // One file per call. An exception from any call ends the download, and files already
        // fetched are not removed here, so the next unforced call starts again from modelsExist().
        ModelHub::loadModels(AsrModelFiles::repo(version), {file}, root, computeUnits, variant,
                             DownloadConfig::defaultConfig(), progressHandler, context);
    }
    ensureVocabularyDownloaded(version, encoderPrecision, target, context);
    logger.info("Successfully downloaded ASR models");
    return target;
}

AsrModels AsrModelsLoader::downloadAndLoad(std::optional<fs::path> to,
                                           std::optional<platform::ModelConfiguration> configuration,
                                           AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                                           std::optional<ComputeUnits> encoderComputeUnits,
                                           const DownloadProgressHandler& progressHandler,
                                           const DownloadContext& context) {
    // Force is false, so a complete folder costs no fetch. After a real fetch load() loads each
    // model a second time, since download() keeps none of them.
    const fs::path folder =
        download(std::move(to), false, version, encoderPrecision, progressHandler, context);
    return load(folder, std::move(configuration), version, encoderPrecision, encoderComputeUnits,
                progressHandler, context);
}

bool AsrModelsLoader::isModelValid(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision) {
    const AppLogger& logger = asrModelsLogger();
    try {
        const fs::path folder = AsrModelFiles::defaultCacheDirectory(version);
        if (!AsrModelFiles::modelsExist(folder, version, encoderPrecision)) {
            logger.info("Model validation failed: model files not found");
            return false;
        }
        platform::ModelConfiguration configuration;
        configuration.computeUnits = ComputeUnits::cpuOnly;
        const AsrModelFiles::FileNames names = AsrModelFiles::getModelFileNames(version, encoderPrecision);
        std::vector<std::pair<std::string, std::string>> models{
            {"Preprocessor", std::string(AsrModelFiles::preprocessorFile)}};
        if (!version.hasFusedEncoder()) {
            models.emplace_back("Encoder", names.encoder);
        }
        models.emplace_back("Decoder", names.decoder);
        models.emplace_back("Joint", names.joint);
        for (const auto& [label, file] : models) {
            // The first model that fails ends the check, and its label goes into the log. The
            // loaded model is discarded, as only the absence of an exception counts. Anything not
            // derived from std::exception passes to the outer handler, which answers false as
            // well.
            try {
                platform::Model::load(folder / file, configuration);
            } catch (const std::exception& error) {
                logger.error("Model validation failed: " + label + " - " + error.what());
                return false;
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

void AsrModelsLoader::ensureVocabularyDownloaded(AsrModelVersion version,
                                                 ParakeetEncoderPrecision encoderPrecision,
                                                 const fs::path& targetDir, const DownloadContext& context) {
    const AppLogger& logger = asrModelsLogger();
    const std::string name = AsrModelFiles::getModelFileNames(version, encoderPrecision).vocabulary;
    const fs::path file = AsrModelFiles::repositoryFolder(targetDir, version) / name;
    if (HubFiles::exists(file)) {
        return;
    }
    logger.info("Vocabulary " + name + " missing after model download; fetching directly");
    // The revision the models come from, so that the vocabulary matches them.
    const Repo repo = AsrModelFiles::repo(version);
    const std::string revision = ModelRegistry::mapRevision(repo.remotePath(), repo.revision());
    const platform::URL address = ModelRegistry::resolveModel(repo.remotePath(), name, revision);
    const std::string bytes = ModelHub::fetchFile(address, name, 4, 1.0, context);
    // The size check precedes the write: if it throws, nothing is stored that a later call would
    // take for a present vocabulary.
    VocabularyFile::checkSize(bytes, name);
    fs::create_directories(file.parent_path());
    platform::writeFileAtomically(file, bytes);
    // Integer division rounds down: 150000 bytes are logged as 146 KB, and fewer than 1024 as 0
    // KB.
    logger.info(fmt::format("Downloaded vocabulary {} ({} KB)", name, bytes.size() / 1024));
}

} // namespace sonqua
