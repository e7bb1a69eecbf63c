/*
 * Makes sure that the files of a language pack are on disk and returns where they are.
 * ensureModels either accepts a cached pack and fills in small files it may lack, or downloads the
 * pack folder through the asset filter. The two encoder methods fetch the Mimi encoders used for
 * cloning, and ensureVoice fetches, checks and parses one voice. Required files raise errors,
 * while optional ones only leave a log line. Folders go through ModelHub; single files are fetched
 * whole and then written atomically.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsResourceDownloader.h"

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <system_error>

#include "Platform/Foundation/AtomicFile.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Download/RetryPolicy.h"
#include "Sonqua/Shared/Hub/AssetDownloader.h"
#include "Sonqua/Shared/Hub/CheckedCacheFile.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Shared/Hub/ModelCache.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Repo.h"
#include "Sonqua/Shared/Speech/TtsCacheDirectory.h"
#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstantsLoader.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsFlowlmVariantCleanup.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsPackAssetFilter.h"

namespace sonqua {

namespace fs = std::filesystem;
namespace names = ModelNames::PocketTTS;

namespace {

// Built on first use; the language makes this initialization thread-safe.
const AppLogger& logger() {
    static const AppLogger shared("PocketTtsResourceDownloader");
    return shared;
}

std::string precisionName(PocketTtsPrecision precision) {
    return precision == PocketTtsPrecision::int8 ? "int8" : "fp16";
}

bool isPresent(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

std::string describe(const std::exception_ptr& error) {
    return localizedDescription(error);
}

// One GET of a repository file from "main", without authorization or retry; the body, or the
// AssetDownloader error for a status outside 2xx.
std::string fetchRepositoryFile(const std::string& repositoryPath, const std::string& description,
                                std::stop_token stop) {
    const platform::URL url =
        ModelRegistry::resolveModel(Repo(Repo::pocketTts).rawValue(), repositoryPath, "main");
    return AssetDownloader::fetchData(url, description, HFClient::session(), logger(), std::move(stop));
}

// Joined as text with "/" because this is a path in the remote repository, not on the local disk.
// For the subdirectory "v2.1/english" it begins "v2.1/english/constants_bin/".
std::string constantsPath(PocketTtsLanguage language, std::string_view file) {
    return language.repoSubdirectory() + "/" + std::string(names::constantsBinDir) + "/" + std::string(file);
}

// Fetches one small constants file into constants_bin when it is missing; the bytes written, or
// nothing when it was there. Throws the fetch's and the file system's errors.
std::optional<std::size_t> backfillConstant(PocketTtsLanguage language, const fs::path& languageRoot,
                                            std::string_view file, std::stop_token stop) {
    const fs::path constantsFolder = languageRoot / std::string(names::constantsBinDir);
    const fs::path destination = constantsFolder / std::string(file);
    if (isPresent(destination)) {
        return std::nullopt;
    }
    fs::create_directories(constantsFolder);
    const std::string body = fetchRepositoryFile(
        constantsPath(language, file), std::string(file) + " (" + std::string(language.rawValue()) + ")",
        std::move(stop));
    // The whole body is in memory before the file appears, and the write is atomic. A half-written
    // file would pass the presence test above and never be fetched again.
    platform::writeFileAtomically(destination, body);
    return body.size();
}

void ensureBosBeforeVoice(PocketTtsLanguage language, const fs::path& languageRoot, std::stop_token stop) {
    const fs::path destination = languageRoot / std::string(names::constantsBinDir) / "bos_before_voice.bin";
    // Tested here as well as in backfillConstant, so that the log announces a fetch only when one
    // is needed. Errors pass to ensureModels, which decides how serious they are.
    if (isPresent(destination)) {
        return;
    }
    logger().info("Backfilling bos_before_voice.bin for cached " + std::string(language.rawValue()) +
                  " pack...");
    const std::optional<std::size_t> written =
        backfillConstant(language, languageRoot, "bos_before_voice.bin", std::move(stop));
    if (written) {
        logger().info("Wrote bos_before_voice.bin (" + std::to_string(*written) + " bytes)");
    }
}

// Best effort: any exception from the fetch or the write, cancellation included, ends as a debug
// line, and ensureModels carries on.
void ensureSpeakerProjWeight(PocketTtsLanguage language, const fs::path& languageRoot,
                             std::stop_token stop) noexcept {
    const std::string languageName(language.rawValue());
    try {
        const std::optional<std::size_t> written =
            backfillConstant(language, languageRoot, names::speakerProjWeightFile, std::move(stop));
        if (written) {
            logger().info("Backfilled speaker_proj_weight.bin for " + languageName + " (" +
                          std::to_string(*written) + " bytes)");
        }
    } catch (...) {
        logger().debug("No speaker_proj_weight.bin for " + languageName + " (" +
                       describe(std::current_exception()) +
                       "); voice cloning there is unaffected or unsupported.");
    }
}

// This file belongs at the repository root, outside the pack folders, so one copy serves all packs
// under the same root.
void ensureEncoderRecoverPinv(const fs::path& repoDir, std::stop_token stop) {
    const fs::path destination = repoDir / std::string(names::encoderRecoverPinvFile);
    if (isPresent(destination)) {
        return;
    }
    fs::create_directories(repoDir);
    logger().info("Fetching encoder_recover_pinv.bin (voice-clone reprojection)...");
    const std::string body = fetchRepositoryFile(std::string(names::encoderRecoverPinvFile),
                                                 "encoder_recover_pinv.bin", std::move(stop));
    platform::writeFileAtomically(destination, body);
    logger().info("Wrote encoder_recover_pinv.bin (" + std::to_string(body.size()) + " bytes)");
}

// Turns a failure into a warning, so that a pack can still be used for everything but reprojected
// cloning.
void tryEnsureEncoderRecoverPinv(const fs::path& repoDir, std::stop_token stop) noexcept {
    try {
        ensureEncoderRecoverPinv(repoDir, std::move(stop));
    } catch (...) {
        logger().warning("Failed to fetch encoder_recover_pinv.bin: " + describe(std::current_exception()) +
                         ". Non-English live voice cloning will not re-project correctly until it is "
                         "available; other paths are unaffected.");
    }
}

// repoDir is the repository root, not the target folder: callers look for the result at repoDir /
// subdirectory. Callers that need neither progress nor filtering pass empty functions.
void downloadFolder(std::string_view subdirectory, const fs::path& repoDir,
                    const DownloadProgressHandler& progressHandler, const ModelHub::ShouldSkip& shouldSkip,
                    std::stop_token stop) {
    DownloadContext context;
    context.stop = std::move(stop);
    ModelHub::download(Repo::pocketTts, subdirectory, repoDir, DownloadConfig::defaultConfig(),
                       progressHandler, shouldSkip, std::nullopt, context);
}

} // namespace

// A given directory "/data" leads to a folder under "/data/Models"; the shared TTS cache directory
// is asked for only when none is given.
fs::path PocketTtsResourceDownloader::repositoryDirectory(const std::optional<fs::path>& directory) {
    const fs::path root = directory ? *directory : TtsCacheDirectory::ensure();
    return root / "Models" / Repo(Repo::pocketTts).folderName();
}

fs::path PocketTtsResourceDownloader::ensureModels(
    PocketTtsLanguage language, const std::optional<fs::path>& directory, PocketTtsPrecision precision,
    PocketTtsModelPlacement placement, const DownloadProgressHandler& progressHandler, std::stop_token stop) {
    const fs::path repoDir = repositoryDirectory(directory);
    const std::string subdirectory = language.repoSubdirectory();
    const fs::path packFolder = repoDir / subdirectory;
    // Used twice: as the list of bundles that must be on disk, and as the list of compiled bundles
    // that the download filter lets through.
    const std::set<std::string> required = names::requiredModels(precision, placement);
    const std::string languageName(language.rawValue());
    const bool twentyFourLayers = language.transformerLayers() == 24;

    // Looks only for the required names directly in the pack folder. Missing constants do not show
    // up here, which is why the cached path fills them in separately.
    const bool present = std::all_of(required.begin(), required.end(),
                                     [&](const std::string& name) { return isPresent(packFolder / name); });
    if (present) {
        logger().info("PocketTTS " + languageName + " (" + precisionName(precision) +
                      ") models found in cache");
        PocketTtsFlowlmVariantCleanup::removeUnusedFlowlmVariant(packFolder, precision);
        try {
            ensureBosBeforeVoice(language, packFolder, stop);
        } catch (...) {
            // Cancellation has to reach the caller. Any other failure is only logged, so a cached
            // pack still works without a network.
            if (RetryPolicy::isCancellation(std::current_exception())) {
                throw;
            }
            logger().warning("Failed to backfill bos_before_voice.bin for " + languageName + ": " +
                             describe(std::current_exception()) +
                             ". Cloned-voice v1 prefill will fail until this file is available; shipped "
                             "snapshot voices are unaffected.");
        }
        // Only 24-layer packs get the two projection files that the store needs to use the shared
        // encoder; neither can make this method fail.
        if (twentyFourLayers) {
            ensureSpeakerProjWeight(language, packFolder, stop);
            tryEnsureEncoderRecoverPinv(repoDir, stop);
        }
        return packFolder;
    }

    logger().info("Downloading PocketTTS " + languageName + " (" + precisionName(precision) +
                  ") language pack from HuggingFace (" + subdirectory + ")...");
    downloadFolder(
        subdirectory, repoDir, progressHandler,
        [&required](std::string_view path) {
            // The set is captured by reference and must stay alive until the download has
            // returned.
            return PocketTtsPackAssetFilter::shouldSkipAsset(path, required);
        },
        stop);
    PocketTtsFlowlmVariantCleanup::removeUnusedFlowlmVariant(packFolder, precision);
    // The download can finish without this bundle, so its absence is reported here with the path
    // where it is expected, before the store tries to load it.
    if (placement == PocketTtsModelPlacement::aneState &&
        !isPresent(packFolder / std::string(names::pocketStateFile))) {
        throw PocketTTSError::modelNotFoundError(
            std::string(names::pocketStateFile) +
            " is required for the `.aneState` placement but is not "
            "published upstream. Install the Trial 23 multifunction artifact (built by the state-model "
            "conversion script, pocket_flowlm_mf_state.mlmodelc) at " +
            (packFolder / std::string(names::pocketStateFile)).string() + ".");
    }
    // The pack's constants folder came with the download above, so only the file at the repository
    // root, outside the downloaded subdirectory, still has to be fetched.
    if (twentyFourLayers) {
        tryEnsureEncoderRecoverPinv(repoDir, stop);
    }
    return packFolder;
}

// Unlike ensurePackMimiEncoder this throws on failure, since there is no further encoder to fall
// back to.
fs::path PocketTtsResourceDownloader::ensureMimiEncoder(const std::optional<fs::path>& directory,
                                                        std::stop_token stop) {
    const fs::path repoDir = repositoryDirectory(directory);
    const fs::path encoder = repoDir / std::string(names::mimiEncoderFile);
    if (isPresent(encoder)) {
        logger().info("Mimi encoder found in cache");
        return encoder;
    }
    fs::create_directories(repoDir);
    logger().info("Downloading Mimi encoder for voice cloning...");
    downloadFolder(names::mimiEncoderFile, repoDir, {}, {}, std::move(stop));
    // Checked again because a download that returns normally does not prove that the bundle is
    // there.
    if (!isPresent(encoder)) {
        throw PocketTTSError::downloadFailedError("Failed to download Mimi encoder model");
    }
    return encoder;
}

// An empty result tells the caller to use the shared encoder. Inside the try block only
// cancellation escapes; every other exception becomes a warning and an empty result.
std::optional<fs::path> PocketTtsResourceDownloader::ensurePackMimiEncoder(
    PocketTtsLanguage language, const std::optional<fs::path>& directory, std::stop_token stop) {
    const std::string languageName(language.rawValue());
    try {
        const fs::path repoDir = repositoryDirectory(directory);
        const std::string relativePath =
            language.repoSubdirectory() + "/" + std::string(names::mimiEncoderV3File);
        const fs::path encoder = repoDir / relativePath;
        // Asks for incomplete files and not just for the folder, so a bundle left partial by an
        // interrupted download is not taken as finished.
        const auto complete = [&] { return ModelCache::incompleteFiles(repoDir, {relativePath}).empty(); };
        if (complete()) {
            return encoder;
        }
        fs::create_directories(repoDir);
        logger().info("Downloading per-language Mimi encoder for " + languageName + " voice cloning...");
        // The first attempt works on top of whatever is already on disk. If the bundle is still
        // incomplete, the folder is removed and fetched once more, so there are at most two
        // downloads per call.
        downloadFolder(relativePath, repoDir, {}, {}, stop);
        if (complete()) {
            return encoder;
        }
        logger().warning("Per-language Mimi encoder bundle for " + languageName +
                         " is corrupt after resume; clearing and re-downloading once...");
        // An error while removing is ignored, because the completeness check after the second
        // download has the last word.
        std::error_code ignored;
        fs::remove_all(encoder, ignored);
        downloadFolder(relativePath, repoDir, {}, {}, stop);
        if (complete()) {
            return encoder;
        }
        logger().warning("Per-language Mimi encoder unavailable or incomplete for " + languageName +
                         "; falling back to the shared encoder + reprojection.");
        return std::nullopt;
    } catch (...) {
        // Without this rethrow, a cancelled call would go on to download the shared encoder.
        if (RetryPolicy::isCancellation(std::current_exception())) {
            throw;
        }
        logger().warning("Failed to fetch per-language Mimi encoder for " + languageName + ": " +
                         describe(std::current_exception()) +
                         ". Falling back to the shared encoder + reprojection.");
        return std::nullopt;
    }
}

PocketTtsVoiceData PocketTtsResourceDownloader::ensureVoice(std::string_view name, PocketTtsLanguage language,
                                                            const fs::path& languageRoot,
                                                            std::stop_token stop) {
    // The sanitized name forms both the local file name and the repository path, so the raw name
    // is never used in either. A name with nothing left after sanitizing is refused.
    const std::string voice = PocketTtsConstantsLoader::sanitizedVoiceName(name);
    if (voice.empty()) {
        throw PocketTTSError::processingFailedError("Invalid voice name: " + std::string(name));
    }
    const std::string fileName = voice + ".safetensors";
    const fs::path destination = languageRoot / std::string(names::constantsBinDir) / fileName;
    const std::string languageName(language.rawValue());
    std::optional<PocketTtsVoiceData> data;
    // The first callback both checks the file and keeps the parsed voice in data, so an accepted
    // file need not be parsed a second time. The others fetch a new copy and log why a cached one
    // was rejected.
    CheckedCacheFile::ensure(
        destination,
        [&](const fs::path& file) { data = PocketTtsConstantsLoader::loadVoiceFile(file, voice); },
        [&](const fs::path& incoming) {
            const std::string repositoryPath = constantsPath(language, fileName);
            logger().info("Downloading voice '" + voice + "' for " + languageName + " from HuggingFace (" +
                          repositoryPath + ")...");
            // The stop token is copied, not moved, so the callback could be run more than once.
            const std::string body =
                fetchRepositoryFile(repositoryPath, voice + " voice prompt (" + languageName + ")", stop);
            // Writes to the path handed in by the cache helper, not directly to destination.
            platform::writeFileAtomically(incoming, body);
            // Whole kilobytes, rounded down: 2047 bytes are logged as 1 KB.
            logger().info("Downloaded voice '" + voice + "' (" + std::to_string(body.size() / 1024) + " KB)");
        },
        [&](const std::string& reason) {
            logger().warning("Cached voice '" + voice + "' rejected (" + reason + "); fetching it again");
        });
    // Relies on ensure returning normally only after the check callback has succeeded; otherwise
    // data would be empty here.
    return std::move(*data);
}

} // namespace sonqua
