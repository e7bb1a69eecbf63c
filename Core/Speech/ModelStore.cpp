/*
 * Decides which speech models run on this machine, pins their repositories to fixed revisions and
 * brings their files into a cache that is checked before use. The choice of recognizer and of
 * keyword model is made in one place each, and the repository and size queries derive from it, so
 * they agree with one another. Both loaders install the pins first and then go through the hub's
 * recovering load; the speech one can fall back from full precision to int8.
 */
#include "Core/Speech/ModelStore.h"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

#include "Core/Speech/ModelRuntimeError.h"
#include "Platform/Log/Logger.h"
#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Catalogue/ModelSet.h"
#include "Sonqua/Shared/Catalogue/ParakeetEncoderPrecision.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Download/RetryPolicy.h"
#include "Sonqua/Shared/Hub/AsrModelFiles.h"
#include "Sonqua/Shared/Hub/LinuxModelDownloader.h"
#include "Sonqua/Shared/Hub/ModelCache.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Vocabulary/CtcModelVariant.h"

namespace tamsel {

namespace fs = std::filesystem;

namespace {

const platform::Logger& speechStoreLogger() {
    static const platform::Logger logger("com.tamselvoice", "speech");
    return logger;
}

// The hub counts a download as the first half of a load, compiling as the second; where the download is all
// there is, its reports are doubled: a finished download reads 100%, not 50%.
sonqua::DownloadProgressHandler wholeDownload(const sonqua::DownloadProgressHandler& progressHandler) {
    // Wrapping an empty handler would give one that looks set and fails when it is called, so
    // empty stays empty.
    if (!progressHandler) {
        return {};
    }
    // Captured by value, so the returned handler does not depend on the caller's reference. A
    // report of 0.3 goes on as 0.6 and 0.5 as 1.0; 0.7 is capped at 1.0.
    return [progressHandler](const sonqua::DownloadProgress& progress) {
        progressHandler(
            sonqua::DownloadProgress(std::min(1.0, 2 * progress.fractionCompleted), progress.phase));
    };
}

} // namespace

// Timeout and file concurrency are read from the package's defaults, so a change there carries
// over. The two middle arguments are the app's own stall limits: 256 * 1024 = 262144 bytes within
// 15 seconds.
sonqua::DownloadConfig ModelStore::downloadConfig() {
    const sonqua::DownloadConfig defaults = sonqua::DownloadConfig::defaultConfig();
    return sonqua::DownloadConfig(defaults.timeout, 256 * 1024, 15, defaults.maxConcurrentFiles);
}

// The keys are computed by remotePath() rather than spelled out, so a pin follows its repository
// if the catalogue changes the path.
std::map<std::string, std::string> ModelStore::revisionPins() {
    return {
        {std::string(sonqua::Repo(sonqua::Repo::parakeetUltra).remotePath()), std::string(speechRevision)},
        {std::string(sonqua::Repo(sonqua::Repo::vad).remotePath()), std::string(vadRevision)},
        {std::string(sonqua::Repo(sonqua::Repo::nemotron3Diarization).remotePath()),
         std::string(diarizerRevision)},
        {std::string(sonqua::Repo(sonqua::Repo::parakeetCtc110m).remotePath()),
         std::string(vocabularyRevision)},
    };
}

// Callers that arrive during the first call wait until it has finished, so none returns before the
// pins are in place. If the install throws, the flag stays unset and the next call tries again.
void ModelStore::configure() {
    static std::once_flag configured;
    std::call_once(configured, [] { sonqua::ModelRegistry::setRevisionOverrides(revisionPins()); });
}

// The one place where the recognizer is chosen: speechRepo() builds on it, and the repository
// name, the size, the runtime check and the cache preparation build on speechRepo(), so a change
// here moves them together.
sonqua::AsrModelVersion ModelStore::speechModelVersion() {
    return sonqua::ModelSet::runsHere(sonqua::Repo::parakeetUltra) ? sonqua::AsrModelVersion::ultra
                                                                   : sonqua::AsrModelVersion::v3;
}

sonqua::Repo ModelStore::speechRepo() {
    return sonqua::AsrModelFiles::repo(speechModelVersion());
}

// The 0.6B variant is also the answer where neither one runs, so a result here does not mean that
// boosting is possible; hasVocabularyModels() asks that about the chosen variant.
sonqua::CtcModelVariant ModelStore::vocabularyVariant() {
    return sonqua::ModelSet::runsHere(sonqua::Repo::parakeetCtc110m) ? sonqua::CtcModelVariant::ctc110m
                                                                     : sonqua::CtcModelVariant::ctc06b;
}

std::string ModelStore::speechRepository() {
    return sonqua::ModelSet::hubRepository(speechRepo());
}

std::int64_t ModelStore::speechModelBytes() {
    return sonqua::ModelSet::publishedBytes(speechRepo());
}

bool ModelStore::hasVocabularyModels() {
    return sonqua::ModelSet::runsHere(vocabularyVariant().repo());
}

std::string ModelStore::vocabularyRepository() {
    return sonqua::ModelSet::hubRepository(vocabularyVariant().repo());
}

std::int64_t ModelStore::vocabularyModelBytes() {
    return sonqua::ModelSet::publishedBytes(vocabularyVariant().repo());
}

// Built once on first use, then handed out by reference to the same set. The names are the int8
// ones even under the full-precision setting, since prepareSpeechCache() passes this set for both.
const std::set<std::string>& ModelStore::speechRequiredFiles() {
    static const std::set<std::string> files = [] {
        std::set<std::string> names =
            sonqua::ModelNames::ASR::requiredModelsV3(sonqua::ParakeetEncoderPrecision::int8);
        // The graph names alone would not ask for the vocabulary, which prepareSpeechCache()
        // parses.
        names.emplace(sonqua::ModelNames::ASR::vocabularyFile);
        return names;
    }();
    return files;
}

const std::set<std::string>& ModelStore::vocabularyRequiredFiles() {
    static const std::set<std::string> files = [] {
        std::set<std::string> names = sonqua::ModelNames::CTC::requiredModels();
        names.emplace(sonqua::ModelNames::CTC::vocabularyPath);
        names.emplace("tokenizer.json");
        return names;
    }();
    return files;
}

// A null exportFor() means that no Linux export stands in for the repository; the runtime is then
// not needed and is not checked.
void ModelStore::requireModelRuntime() {
    // The catalogue's bundles run on whatever back end they name; the Linux model set's on the runtime.
    if (sonqua::ModelSet::exportFor(speechRepo()) != nullptr) {
        ModelRuntimeError::check();
    }
}

// Without the full-precision setting, one recovering load settles everything. With it, the same
// load is tried first, and after any failure but a cancellation the int8 files are downloaded
// instead, with the reason handed back in the result.
SpeechCache ModelStore::prepareSpeechCache(const fs::path& modelsDirectory,
                                           const sonqua::DownloadProgressHandler& progressHandler,
                                           const sonqua::DownloadContext& context) {
    configure();
    const sonqua::Repo repo = speechRepo();
    const sonqua::DownloadProgressHandler downloadProgress = wholeDownload(progressHandler);
    // The vocabulary is read here, not only by the recognizer's loader, so that a damaged one is repaired
    // as a damaged graph is: set aside, fetched again and made anew.
    const auto checkVocabulary = [&] {
        const fs::path folder = modelsDirectory / repo.folderName();
        const fs::path vocabulary = folder / sonqua::ModelNames::ASR::vocabularyFile;
        try {
            sonqua::AsrModelsLoader::parseVocabulary(vocabulary);
        } catch (...) {
            // Whatever the parser threw becomes a corrupt-file error that names the vocabulary,
            // with the first cause kept in its text.
            throw sonqua::ModelFileError(
                sonqua::ModelFileError::Code::fileReadCorruptFile, vocabulary,
                fmt::format("The vocabulary {} is damaged ({}); it is fetched again.", vocabulary.string(),
                            sonqua::localizedDescription(std::current_exception())));
        }
        return folder;
    };
    const auto prepare = [&] {
        return sonqua::ModelHub::loadWithRecovery(repo, modelsDirectory, speechRequiredFiles(), std::nullopt,
                                                  downloadConfig(), downloadProgress, checkVocabulary,
                                                  context);
    };
    if (!sonqua::ModelSet::takesFullPrecision(repo)) {
        // The bare folder converts to a SpeechCache without a reason, which tells the caller that
        // nothing was given up.
        return prepare();
    }
    // The full-precision setting fetches its graphs; where they cannot be had, the int8 set runs, and the
    // log and the cache's answer say why.
    std::string unavailable;
    try {
        return prepare();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A cancelled caller wants no model at all; treating this as a failure would start the
        // int8 download after the stop.
        if (sonqua::RetryPolicy::isCancellation(error)) {
            throw;
        }
        // Kept outside the catch block, because the text is needed again for the result once the
        // int8 files are in place.
        unavailable = sonqua::localizedDescription(error);
        speechStoreLogger().error(
            "The full-precision speech model could not be fetched, so the int8 one runs: {}",
            platform::log::pub(unavailable));
    }
    // The same handler serves this second download, so its reports can start low again after the
    // first attempt had got further.
    sonqua::LinuxModelDownloader::download(*sonqua::ModelSet::int8ExportFor(repo), modelsDirectory,
                                           speechRequiredFiles(), downloadConfig(), downloadProgress,
                                           std::nullopt, context);
    // This path does not go through loadWithRecovery(), which would have run the check, so the
    // vocabulary is checked here.
    return SpeechCache(checkVocabulary(), std::move(unavailable));
}

sonqua::CtcModels ModelStore::loadVocabularyModels(const sonqua::DownloadProgressHandler& progressHandler,
                                                   const sonqua::DownloadContext& context) {
    configure();
    const sonqua::CtcModelVariant variant = vocabularyVariant();
    const fs::path cacheDirectory = sonqua::CtcModels::defaultCacheDirectory(variant);
    // The hub is given the parent of the variant's own folder, so that the files it fetches land
    // where CtcModels::load() looks for them.
    const fs::path modelsDirectory = cacheDirectory.parent_path();
    // The load itself is the callback, so the hub's recovery covers files that are present but do
    // not load, not just missing ones.
    return sonqua::ModelHub::loadWithRecovery(
        variant.repo(), modelsDirectory, vocabularyRequiredFiles(), std::nullopt, downloadConfig(),
        wholeDownload(progressHandler),
        [&] { return sonqua::CtcModels::load(cacheDirectory, variant, context); }, context);
}

} // namespace tamsel
