/*
 * Resolves the folder of a variant's models and downloads the repository unless every required
 * file is already there. Files are tested by existence alone, so a damaged one is not noticed here
 * but when it is loaded.
 */
#include "Sonqua/TTS/Murrel/MurrelResourceDownloader.h"

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <system_error>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/TTS/Murrel/MurrelError.h"
#include "Sonqua/TTS/StyleTTS2FrontEndAssets.h"

namespace sonqua {

namespace {

const AppLogger& logger() {
    static const AppLogger instance("MurrelResourceDownloader");
    return instance;
}

} // namespace

std::filesystem::path
MurrelResourceDownloader::ensureModels(MurrelVariant variant,
                                       const std::optional<std::filesystem::path>& directory,
                                       const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path base = directory ? *directory : StyleTTS2FrontEndAssets::defaultCacheRoot();
    const Repo repo = variant.repo();
    const std::filesystem::path folder = base / repo.folderName();
    const std::set<std::string> required = ModelNames::Murrel::requiredModels();
    const std::string name(variant.rawValue());
    const bool present = std::all_of(required.begin(), required.end(), [&](const std::string& file) {
        // A failing query counts as absent and leads to a download.
        std::error_code error;
        return std::filesystem::exists(folder / file, error);
    });
    if (present) {
        logger().info("Murrel " + name + " models found in cache at " + folder.string());
        return folder;
    }
    logger().info("Downloading Murrel " + name + " CoreML models from HuggingFace\u2026");
    try {
        // The hub receives the base, not the variant's folder; the path returned below relies on
        // it placing the files under repo.folderName(). Its exceptions become downloadFailed,
        // whereas errors from defaultCacheRoot() above pass through unchanged.
        ModelHub::download(repo, base, std::nullopt, {}, DownloadConfig::defaultConfig(), progressHandler);
    } catch (const std::exception& error) {
        throw MurrelError::downloadFailed(error.what());
    }
    return folder;
}

} // namespace sonqua
