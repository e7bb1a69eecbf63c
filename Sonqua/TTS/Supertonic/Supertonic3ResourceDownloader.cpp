/*
 * Resolves a cache root to the model folder and makes sure the wanted files are in it. Models are
 * judged by presence alone, and one missing name starts a download of the set. Voice styles are
 * judged by loading them: both public voice calls go through ensureVoiceStyle(), which yields the
 * path and the parsed style, and each returns one half of that pair.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3ResourceDownloader.h"

#include <exception>
#include <set>
#include <system_error>
#include <utility>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/CheckedCacheFile.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Repo.h"
#include "Sonqua/TTS/StyleTTS2FrontEndAssets.h"
#include "Sonqua/TTS/Supertonic/Supertonic3Error.h"

namespace sonqua {

namespace {

// Built at the first call, and C++ makes that initialization thread-safe, so concurrent downloads
// share one logger.
const AppLogger& supertonicDownloaderLogger() {
    static const AppLogger instance("Supertonic3ResourceDownloader");
    return instance;
}

// The default root is looked up only when no directory is given, so a caller who names one can't
// meet its errors.
std::filesystem::path cacheRoot(const std::optional<std::filesystem::path>& directory) {
    return directory ? *directory : StyleTTS2FrontEndAssets::defaultCacheRoot();
}

std::filesystem::path modelFolder(const std::filesystem::path& root) {
    return root / Repo(Repo::supertonic3).folderName();
}

// A path that can't be examined counts as absent instead of throwing, which leads to a download
// attempt.
bool present(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace

std::filesystem::path
Supertonic3ResourceDownloader::ensureModels(const std::optional<std::filesystem::path>& directory,
                                            const std::optional<std::string>& veVariant,
                                            const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path root = cacheRoot(directory);
    const std::filesystem::path folder = modelFolder(root);
    bool complete = true;
    // The variant decides which names are required, so a folder complete for one variant may still
    // lack files for another. One gap settles the answer and ends the loop.
    for (const std::string& file : ModelNames::Supertonic3::requiredFiles(veVariant)) {
        if (!present(folder / file)) {
            complete = false;
            break;
        }
    }
    // On this path the hub is not contacted and the progress handler is not called.
    if (complete) {
        supertonicDownloaderLogger().info("Supertonic-3 assets found in cache at " + folder.string());
        return folder;
    }
    supertonicDownloaderLogger().info("Downloading Supertonic-3 CoreML assets from HuggingFace\u2026");
    try {
        // The hub gets the cache root, not the model folder that was tested above and is returned
        // below.
        ModelHub::download(Repo::supertonic3, root, veVariant, {}, DownloadConfig::defaultConfig(),
                           progressHandler);
    } catch (const std::exception& error) {
        throw Supertonic3Error::downloadFailedError(error.what());
    }
    return folder;
}

std::filesystem::path
Supertonic3ResourceDownloader::downloadVoiceStyle(Supertonic3Voice voice,
                                                  const std::optional<std::filesystem::path>& directory,
                                                  const DownloadProgressHandler& progressHandler) {
    // The style was parsed as part of the check and is dropped here; only the path is wanted.
    return ensureVoiceStyle(voice, directory, progressHandler).first;
}

Supertonic3VoiceStyle
Supertonic3ResourceDownloader::loadVoiceStyle(Supertonic3Voice voice,
                                              const std::optional<std::filesystem::path>& directory,
                                              const DownloadProgressHandler& progressHandler) {
    // Moves the style out of the temporary pair, which saves copying its data.
    return std::move(ensureVoiceStyle(voice, directory, progressHandler).second);
}

std::pair<std::filesystem::path, Supertonic3VoiceStyle>
Supertonic3ResourceDownloader::ensureVoiceStyle(Supertonic3Voice voice,
                                                const std::optional<std::filesystem::path>& directory,
                                                const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path folder = modelFolder(cacheRoot(directory));
    const std::string name(voice.rawValue());
    const std::string relativePath = voice.fileName();
    const std::filesystem::path file = folder / relativePath;
    // Filled by the check passed to ensure() below; it outlives the lambdas so that the accepted
    // file's style can be returned.
    std::optional<Supertonic3VoiceStyle> style;
    bool fetched = false;
    // Called when the cache has no usable file. It must leave the voice at the path "incoming",
    // which is why the download is followed by a rename.
    const auto fetch = [&](const std::filesystem::path& incoming) {
        fetched = true;
        supertonicDownloaderLogger().info("Downloading Supertonic-3 voice " + name +
                                          " from HuggingFace\u2026");
        // The sub-folder download puts files below the folder it is given at their path inside it: here
        // the private folder of the incoming file.
        const std::filesystem::path staging = incoming.parent_path();
        try {
            // The last argument says what to skip: every repository path except the wanted one.
            // For voice M3 that passes "voice_styles/M3.json" and skips its neighbours, so the
            // comparison needs the sub-folder in relativePath.
            ModelHub::download(
                Repo::supertonic3, "voice_styles", staging, DownloadConfig::defaultConfig(), progressHandler,
                [&relativePath](std::string_view repositoryPath) { return repositoryPath != relativePath; });
        } catch (const std::exception& error) {
            throw Supertonic3Error::downloadFailedError("voice " + name + ": " + error.what());
        }
        // If no repository path matched, the download can end without an error and without a file.
        // This turns that case into a clear message before the rename would fail on a missing
        // source.
        if (!present(staging / relativePath)) {
            throw Supertonic3Error::downloadFailedError("voice " + name + " missing after download");
        }
        HubFiles::rename(staging / relativePath, incoming);
    };
    // On first use the voice sub-folder may not exist yet, so it is made before anything is placed
    // in it.
    HubFiles::createDirectories(file.parent_path());
    // The check is the load itself: a file that does not load throws and is rejected, and one that
    // does leaves its parsed style behind, so it need not be read a second time.
    CheckedCacheFile::ensure(
        file,
        [&style](const std::filesystem::path& candidate) { style = Supertonic3VoiceStyle::load(candidate); },
        fetch,
        [&name](const std::string& reason) {
            supertonicDownloaderLogger().warning("Cached Supertonic-3 voice " + name + " rejected (" +
                                                 reason + "); fetching it again");
        });
    // The flag is set as soon as a fetch begins, so this message appears only when the cached file
    // was accepted as it stood.
    if (!fetched) {
        supertonicDownloaderLogger().info("Supertonic-3 voice " + name + " found in cache");
    }
    // Dereferencing relies on ensure() returning only after the check has accepted a file; any
    // other outcome has left by an exception.
    return {file, std::move(*style)};
}

} // namespace sonqua
