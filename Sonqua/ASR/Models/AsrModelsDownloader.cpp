/*
 * Brings a model set to disk and makes sure its vocabulary is beside it. A run settles the target
 * folder, then either clears the repository folder when forced or returns early when the set is
 * present. After that it loads the models through the hub one file at a time, and last fetches the
 * vocabulary directly if it is still missing. Errors are not caught here: they end the run and
 * reach the caller, and files fetched before them are not removed.
 */
#include "Sonqua/ASR/Models/AsrModelsDownloader.h"

#include <fmt/format.h>

#include "Platform/Foundation/AtomicFile.h"
#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "Sonqua/ASR/Models/AsrModelsLogger.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/AsrModelFiles.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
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

// Returns the target folder whether or not anything was fetched. Without `to`, the version's
// default cache directory is used.
fs::path AsrModelsDownloader::download(std::optional<fs::path> to, bool force, AsrModelVersion version,
                                       ParakeetEncoderPrecision encoderPrecision,
                                       const DownloadProgressHandler& progressHandler,
                                       const DownloadContext& context) {
    const AppLogger& logger = asrModelsLogger();
    const fs::path target = to.value_or(AsrModelFiles::defaultCacheDirectory(version));
    logger.info("Downloading ASR models to: " + target.string());
    const fs::path root = AsrModelFiles::modelsRoot(target);
    const auto variant = AsrModelFiles::hubVariant(version, encoderPrecision);
    // A forced run removes the folder before fetching and skips the presence check, so the old set
    // is not there to fall back on if a fetch fails.
    if (force) {
        removeWorkFolder(AsrModelFiles::repositoryFolder(target, version));
    } else if (AsrModelFiles::modelsExist(target, version, encoderPrecision)) {
        logger.info("ASR models already present at: " + target.string());
        return target;
    }

    const ComputeUnits units = AsrModelsLoader::defaultConfiguration().computeUnits;
    const AsrModelFiles::FileNames names = AsrModelFiles::getModelFileNames(version, encoderPrecision);
    const std::string preprocessorFile(AsrModelFiles::preprocessorFile);
    std::vector<std::pair<std::string, ComputeUnits>> files;
    // A fused version has no encoder file: its preprocessor does the encoder's work and so gets
    // the default compute units. In a split set the preprocessor is only the front end and is
    // loaded on the CPU, while the other three use the default units.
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
        // One file per call lets each model have its own compute units. A failure stops the loop
        // before the later files are requested.
        ModelHub::loadModels(AsrModelFiles::repo(version), {file}, root, computeUnits, variant,
                             DownloadConfig::defaultConfig(), progressHandler, context);
    }
    // Runs after the models so that a vocabulary already brought by the hub is found and not
    // fetched again.
    ensureVocabularyDownloaded(version, encoderPrecision, target, context);
    logger.info("Successfully downloaded ASR models");
    return target;
}

void AsrModelsDownloader::ensureVocabularyDownloaded(AsrModelVersion version,
                                                     ParakeetEncoderPrecision encoderPrecision,
                                                     const fs::path& targetDir,
                                                     const DownloadContext& context) {
    const AppLogger& logger = asrModelsLogger();
    const std::string name = AsrModelFiles::getModelFileNames(version, encoderPrecision).vocabulary;
    const fs::path file = AsrModelFiles::repositoryFolder(targetDir, version) / name;
    // Only presence is tested; an existing file is kept without looking at its contents.
    if (HubFiles::exists(file)) {
        return;
    }
    logger.info("Vocabulary " + name + " missing after model download; fetching directly");
    // The revision the models come from, so that the vocabulary matches them.
    const Repo repo = AsrModelFiles::repo(version);
    const std::string revision = ModelRegistry::mapRevision(repo.remotePath(), repo.revision());
    const platform::URL address = ModelRegistry::resolveModel(repo.remotePath(), name, revision);
    const std::string bytes = ModelHub::fetchFile(address, name, 4, 1.0, context);
    // Checked before anything is written: a rejected vocabulary left on disk would pass the
    // presence test above on the next run and never be replaced.
    VocabularyFile::checkSize(bytes, name);
    // The repository folder may not exist yet, and the write needs it. Writing atomically keeps an
    // interrupted run from leaving a partial file that the presence test would accept.
    fs::create_directories(file.parent_path());
    platform::writeFileAtomically(file, bytes);
    // Integer division rounds the size down, so 2047 bytes are logged as 1 KB.
    logger.info(fmt::format("Downloaded vocabulary {} ({} KB)", name, bytes.size() / 1024));
}

} // namespace sonqua
