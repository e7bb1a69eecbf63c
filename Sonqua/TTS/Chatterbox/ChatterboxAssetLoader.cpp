/*
 * Makes sure a model folder is complete on disk, then runs the caller's loaders on it. load
 * downloads when a listed file is absent, loads the models, and then loads the auxiliary files. If
 * that last load fails, the auxiliary files are deleted, fetched again and loaded a second time,
 * unless offline mode or a cancellation rules it out. ensureAuxAssets fetches just the absent
 * files, so it serves both the first download and the repair.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxAssetLoader.h"

#include <exception>
#include <system_error>

#include "Platform/Foundation/File.h"
#include "Platform/Net/HTTPSession.h"
#include "Platform/Net/URL.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Download/RetryPolicy.h"
#include "Sonqua/Shared/Hub/AssetDownloader.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Speech/TtsCacheDirectory.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

bool present(const fs::path& path) {
    // The error_code form does not throw for file system errors; a path that cannot be examined
    // counts as absent.
    std::error_code error;
    return fs::exists(path, error);
}

void makeFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    // The error is tested rather than the return value, which is also false when the folder
    // already exists.
    if (error) {
        throw platform::fileError("create", folder, error);
    }
}

// Tests presence only. A damaged file passes and shows up later, when its loader fails.
bool complete(const ChatterboxAssetLoader::Plan& plan, const fs::path& repoDir) {
    for (const std::string& name : plan.auxFiles) {
        if (!present(repoDir / name)) {
            return false;
        }
    }
    for (const std::string& name : plan.requiredModels) {
        if (!present(repoDir / name)) {
            return false;
        }
    }
    return true;
}

} // namespace

fs::path ChatterboxAssetLoader::defaultCacheRoot() {
    const fs::path root = TtsCacheDirectory::ensure() / "Models";
    if (!present(root)) {
        makeFolder(root);
    }
    return root;
}

fs::path ChatterboxAssetLoader::load(const Plan& plan, const std::optional<fs::path>& directory,
                                     const DownloadProgressHandler& progressHandler, const AppLogger& logger,
                                     const std::function<void(const fs::path& repoDir)>& loadModels,
                                     const std::function<void(const fs::path& repoDir)>& loadAux) {
    const fs::path root = directory ? *directory : defaultCacheRoot();
    const fs::path repoDir = root / plan.repo.folderName();
    if (complete(plan, repoDir)) {
        logger.info(plan.foundMessagePrefix + repoDir.string());
    } else {
        logger.info(plan.downloadingMessage);
        ModelHub::download(plan.repo, root, plan.variant, {}, DownloadConfig::defaultConfig(),
                           progressHandler);
        // Fills in the auxiliary files that are still absent after the hub download.
        ensureAuxAssets(plan, repoDir, logger);
    }
    // Stands outside the try block, so a model that fails to load reaches the caller without any
    // file being deleted or fetched again.
    loadModels(repoDir);
    try {
        loadAux(repoDir);
        return repoDir;
    } catch (const std::exception& error) {
        // The exception must be captured inside the handler, where it is still the current one.
        const std::exception_ptr failure = std::current_exception();
        if (ModelHub::offlineMode()) {
            logger.warning(std::string("Offline mode: aux assets failed to load and re-fetch blocked. ") +
                           error.what());
            throw;
        }
        // A cancelled load says nothing about the files, so they are kept and the cancellation
        // goes on to the caller.
        if (RetryPolicy::isCancellation(failure)) {
            throw;
        }
        logger.warning(std::string("Aux assets failed to load (") + error.what() + "); re-fetching");
    }
    // Deleting comes first because ensureAuxAssets skips files that exist. A file that cannot be
    // removed is therefore kept and loaded again as it is.
    for (const std::string& name : plan.auxFiles) {
        std::error_code ignored;
        fs::remove(repoDir / name, ignored);
    }
    ensureAuxAssets(plan, repoDir, logger);
    // There is only one repair attempt; a second failure goes to the caller.
    loadAux(repoDir);
    return repoDir;
}

void ChatterboxAssetLoader::ensureAuxAssets(const Plan& plan, const fs::path& repoDir,
                                            const AppLogger& logger) {
    for (const std::string& name : plan.auxFiles) {
        const fs::path destination = repoDir / name;
        if (present(destination)) {
            continue;
        }
        // A name may contain subfolders, which have to exist before the file is moved in.
        makeFolder(destination.parent_path());
        const std::string text = ModelRegistry::baseURL() + "/" +
                                 ModelRegistry::mapRepoPath(plan.repo.remotePath()) + "/resolve/main/" + name;
        const std::optional<platform::URL> url = platform::URL::fromString(text);
        if (!url) {
            throw ModelRegistry::Error::invalidURL(text);
        }
        // Into a temporary file rather than memory: the tables outgrow what an answer held in memory may
        // take. The rename leaves the cache with no file or the whole new one.
        const std::string description = plan.fetchLabel + name;
        logger.debug("Fetching " + description + " from " + url->string());
        const platform::HTTPSession::DownloadResult result =
            HFClient::session().download(platform::HTTPRequest(*url));
        try {
            // Checked before the move, so the body of an error response never lands in the cache
            // under the asset's name.
            if (!result.response.isSuccess()) {
                throw AssetDownloader::Error::invalidResponse(description, result.response.statusCode);
            }
            AssetDownloader::defaultFileMover(result.file, destination);
        } catch (...) {
            // Removes the temporary file after a bad status or a failed move, then passes on the
            // original exception. Files fetched earlier in the loop stay in place, so a later call
            // resumes with the absent ones.
            HubFiles::removeIgnoringErrors(result.file);
            throw;
        }
    }
}

} // namespace sonqua
