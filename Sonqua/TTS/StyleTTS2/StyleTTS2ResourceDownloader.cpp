/*
 * Keeps the StyleTTS2 bundles on disk by comparing a set of expected names with a folder and
 * calling the hub when a name is absent. Both entry points share the same presence test and turn
 * hub exceptions into downloadFailed. The default path returns the engine folder, and that folder
 * is what the bucket path takes as input, so the two calls follow each other. No state is kept
 * between calls apart from the logger.
 */
#include "Sonqua/TTS/StyleTTS2/StyleTTS2ResourceDownloader.h"

#include <exception>
#include <set>
#include <string>
#include <system_error>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Repo.h"
#include "Sonqua/TTS/StyleTTS2Error.h"
#include "Sonqua/TTS/StyleTTS2FrontEndAssets.h"

namespace sonqua {

namespace {

const AppLogger& logger() {
    static const AppLogger instance("StyleTTS2ResourceDownloader");
    return instance;
}

std::set<std::string> missingNames(const std::filesystem::path& folder, const std::set<std::string>& names) {
    std::set<std::string> missing;
    for (const std::string& name : names) {
        // With an error code, exists reports an unreadable path as false instead of throwing, so
        // such a name counts as missing.
        std::error_code error;
        if (!std::filesystem::exists(folder / name, error)) {
            missing.insert(name);
        }
    }
    return missing;
}

} // namespace

std::filesystem::path
StyleTTS2ResourceDownloader::ensureDefaultModels(const std::optional<std::filesystem::path>& directory,
                                                 const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path root = directory ? *directory : StyleTTS2FrontEndAssets::defaultCacheRoot();
    const Repo repo(Repo::styletts2);
    const std::filesystem::path engineFolder = root / repo.folderName();
    // One absent name is enough to request the download; the cached folder is returned without
    // contacting the hub only when the set is empty.
    if (missingNames(engineFolder, ModelNames::StyleTTS2::requiredModels()).empty()) {
        logger().info("StyleTTS2 default models found in cache at " + engineFolder.string());
        return engineFolder;
    }
    logger().info("Downloading StyleTTS2 LibriTTS models (iteration_3) from HuggingFace\u2026");
    try {
        ModelHub::download(repo, root, std::nullopt, {}, DownloadConfig::defaultConfig(), progressHandler);
    } catch (const std::exception& error) {
        throw StyleTTS2Error::downloadFailed(error.what());
    }
    return engineFolder;
}

void StyleTTS2ResourceDownloader::ensureBucket(std::int64_t forT, const std::filesystem::path& engineFolder) {
    // The size is compared as 64 bits before it is narrowed to int. Otherwise 4294967360 would
    // become 64 and pass for a real bucket.
    const std::set<std::string> bucket = forT == 64 || forT == 128 || forT == 256
                                             ? ModelNames::StyleTTS2::bucketModels(static_cast<int>(forT))
                                             : std::set<std::string>{};
    if (bucket.empty()) {
        throw StyleTTS2Error::noBucketAvailable(forT);
    }
    const std::set<std::string> missing = missingNames(engineFolder, bucket);
    if (missing.empty()) {
        return;
    }
    const std::string size = std::to_string(forT);
    logger().info("Fetching StyleTTS2 bucket T=" + size + " (" + std::to_string(missing.size()) +
                  " bundles)");
    // The hub adds the repository's folder name ("styletts2", one component) to the root it is given.
    const std::filesystem::path root = engineFolder.parent_path();
    try {
        // For /cache/styletts2 and 128 the hub gets /cache and the variant "t128". The folder must
        // have no trailing separator, or its parent path would be the folder itself.
        ModelHub::download(Repo(Repo::styletts2), root, "t" + size, {}, DownloadConfig::defaultConfig(), {});
    } catch (const std::exception& error) {
        throw StyleTTS2Error::downloadFailed("bucket T=" + size + " \u2014 " + error.what());
    }
}

} // namespace sonqua
