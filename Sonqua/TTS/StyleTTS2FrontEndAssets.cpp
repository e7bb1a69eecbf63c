/*
 * Fetches the files the English front end needs into the cache: the G2P models through the hub and
 * the lexicon as a single file over HTTP. Each operation looks on disk first and returns without
 * network access when its files exist. The G2P models can live under a caller's folder, while the
 * lexicon goes under the default root. Download failures become downloadFailed, but a folder that
 * cannot be created surfaces as a platform file error.
 */
#include "Sonqua/TTS/StyleTTS2FrontEndAssets.h"

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <system_error>

#include "Platform/Foundation/File.h"
#include "Platform/Net/URL.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/AssetDownloader.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Repo.h"
#include "Sonqua/Shared/Speech/TtsCacheDirectory.h"
#include "Sonqua/TTS/StyleTTS2Error.h"

namespace sonqua {

namespace {

// The downloader's name: these are the resource downloader's operations, whichever engine asks.
const AppLogger& logger() {
    static const AppLogger instance("StyleTTS2ResourceDownloader");
    return instance;
}

bool allPresent(const std::filesystem::path& folder, const std::set<std::string>& names) {
    // An empty set of names counts as present, and a path that cannot be examined counts as
    // absent, because the error code overload returns false instead of throwing.
    return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
        std::error_code error;
        return std::filesystem::exists(folder / name, error);
    });
}

void makeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    // Creates missing parents too, and an existing folder is not an error, so callers may repeat
    // the call.
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw platform::fileError("create", folder, error);
    }
}

} // namespace

std::filesystem::path StyleTTS2FrontEndAssets::defaultCacheRoot() {
    const std::filesystem::path root = TtsCacheDirectory::ensure() / "Models";
    std::error_code error;
    // If the check itself fails, exists returns false and makeFolder is tried, which then throws
    // with the actual reason.
    if (!std::filesystem::exists(root, error)) {
        makeFolder(root);
    }
    return root;
}

void StyleTTS2FrontEndAssets::ensureG2PAssets(const std::optional<std::filesystem::path>& directory,
                                              const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path root = directory ? *directory : defaultCacheRoot();
    const Repo repo(Repo::kokoro);
    if (allPresent(root / repo.folderName(), ModelNames::G2P::requiredModels())) {
        return;
    }
    logger().info("Downloading kokoro G2P CoreML assets (g2p-only variant) from HuggingFace\u2026");
    try {
        // The hub receives the root, whereas the test above looks in the repository's folder
        // beneath it. The variant limits the request to the G2P part of the repository.
        ModelHub::download(repo, root, "g2p-only", {}, DownloadConfig::defaultConfig(), progressHandler);
    } catch (const std::exception& error) {
        throw StyleTTS2Error::downloadFailed(std::string("kokoro G2P assets: ") + error.what());
    }
}

std::filesystem::path StyleTTS2FrontEndAssets::ensureLexiconCache() {
    const std::filesystem::path folder = defaultCacheRoot() / "kokoro";
    // Runs before the file test, so the folder exists by the time the downloader writes its
    // destination.
    makeFolder(folder);
    const std::filesystem::path destination = folder / lexiconFileName;
    std::error_code existence;
    if (std::filesystem::exists(destination, existence)) {
        return folder;
    }
    const std::string name = lexiconFileName;
    // Both the host and the repository path go through the registry, so its base URL and path
    // mapping apply to this direct request too.
    const std::string text = ModelRegistry::baseURL() + "/" +
                             ModelRegistry::mapRepoPath(Repo(Repo::kokoro).remotePath()) + "/resolve/main/" +
                             name;
    const std::optional<platform::URL> url = platform::URL::fromString(text);
    // A base URL or path that does not form a valid URL is reported as a download failure, with
    // the composed text in the description.
    if (!url) {
        throw StyleTTS2Error::downloadFailed(name + ": " +
                                             ModelRegistry::Error::invalidURL(text).description());
    }
    try {
        // skipIfExists covers a file that has appeared since the test above, for example through
        // an overlapping call.
        AssetDownloader::ensure(
            {.description = name,
             .remoteURL = *url,
             .destinationURL = destination,
             .skipIfExists = true,
             .transferMode = AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter)},
            HFClient::session(), logger());
    } catch (const std::exception& error) {
        throw StyleTTS2Error::downloadFailed(name + ": " + error.what());
    }
    return folder;
}

} // namespace sonqua
