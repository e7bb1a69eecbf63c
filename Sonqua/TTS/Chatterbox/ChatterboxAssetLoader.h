#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Repo.h"

namespace sonqua {

// The loading procedure both Chatterbox bundles follow: complete the repository folder in the cache
// (the hub download for the model bundles, then single fetches of the auxiliary files), load the
// models, then the auxiliary data; auxiliary data that fails to load is deleted, fetched again once
// and loaded again, unless the hub is offline or the failure is a cancellation. Calls block.
class ChatterboxAssetLoader {
public:
    struct Plan {
        Repo repo;
        // For the hub download: "extended" for the Nano's extended capacity.
        std::optional<std::string> variant;
        // Relative to the repository folder, fetched in this order.
        std::vector<std::string> auxFiles;
        std::set<std::string> requiredModels;
        // Logged before a download, and before the repository folder's path when all is present.
        std::string downloadingMessage;
        std::string foundMessagePrefix;
        // Before a file name in fetch log lines and errors: "chatterbox ".
        std::string fetchLabel;
    };

    // The TTS cache's "Models" folder, created when missing.
    static std::filesystem::path defaultCacheRoot();

    // `directory` (else defaultCacheRoot()) + the repository's folder name, made complete; then
    // `loadModels` and `loadAux` run on it. Download, fetch and model errors pass unchanged; so do those
    // of the second auxiliary load.
    static std::filesystem::path
    load(const Plan& plan, const std::optional<std::filesystem::path>& directory,
         const DownloadProgressHandler& progressHandler, const AppLogger& logger,
         const std::function<void(const std::filesystem::path& repoDir)>& loadModels,
         const std::function<void(const std::filesystem::path& repoDir)>& loadAux);

    // Fetches each missing auxiliary file from the hub's resolve address into a temporary file renamed
    // into place. Throws
    // ModelRegistry::Error invalidURL, AssetDownloader::Error invalidResponse "<label><name>" with the
    // status, and transport and file errors.
    static void ensureAuxAssets(const Plan& plan, const std::filesystem::path& repoDir,
                                const AppLogger& logger);
};

} // namespace sonqua
