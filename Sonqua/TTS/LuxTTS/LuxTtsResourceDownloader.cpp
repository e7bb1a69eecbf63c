/*
 * Resolves the cache root, returns the repository folder at once when the variant's required files
 * exist there, and otherwise has the hub download them first.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsResourceDownloader.h"

#include <exception>
#include <system_error>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Repo.h"
#include "Sonqua/Shared/Speech/TtsCacheDirectory.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsError.h"

namespace sonqua {

namespace {

const AppLogger& logger() {
    static const AppLogger instance("LuxTtsResourceDownloader");
    return instance;
}

std::filesystem::path defaultCacheRoot() {
    const std::filesystem::path root = TtsCacheDirectory::ensure() / "Models";
    std::filesystem::create_directories(root);
    return root;
}

// The error_code overload of exists() does not throw; a path that cannot be examined counts as
// missing and so leads to a download.
bool allPresent(const std::filesystem::path& folder, const std::string& variant) {
    for (const std::string& name : ModelNames::LuxTts::requiredFiles(variant)) {
        std::error_code error;
        if (!std::filesystem::exists(folder / name, error)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::filesystem::path
LuxTtsResourceDownloader::ensureModels(const std::optional<std::filesystem::path>& directory,
                                       const std::string& variant,
                                       const DownloadProgressHandler& progressHandler) {
    // Only the default root is created here; a directory passed by the caller is used as it is.
    const std::filesystem::path root = directory ? *directory : defaultCacheRoot();
    const Repo repo(Repo::luxtts);
    const std::filesystem::path repoFolder = root / repo.folderName();
    if (allPresent(repoFolder, variant)) {
        logger().info("LuxTTS assets found in cache at " + repoFolder.string());
        return repoFolder;
    }
    logger().info("Downloading LuxTTS CoreML assets (" + variant + "/) from HuggingFace\u2026");
    try {
        // The hub is given root and not repoFolder, so the path returned below relies on the hub
        // storing files under the same folderName().
        ModelHub::download(repo, root, variant, {}, DownloadConfig::defaultConfig(), progressHandler);
    } catch (const std::exception& error) {
        // Only the message survives the conversion; the original exception type is lost to
        // callers.
        throw LuxTtsError::downloadFailed(error.what());
    }
    return repoFolder;
}

} // namespace sonqua
