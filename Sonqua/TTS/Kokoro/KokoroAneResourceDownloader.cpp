#include "Sonqua/TTS/Kokoro/KokoroAneResourceDownloader.h"

#include <algorithm>
#include <set>
#include <string>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Net/URL.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Utf8.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/AssetDownloader.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/TTS/Kokoro/KokoroAneModelCacheMigrationCoordinator.h"
#include "Sonqua/TTS/Kokoro/KokoroAneVoicePack.h"
#include "Sonqua/TTS/Shared/KokoroAneError.h"
#include "Sonqua/TTS/Shared/TtsCacheDirectory.h"

namespace sonqua {

namespace {

constexpr std::size_t rawVoicePackBytes = 522240;

const AppLogger& downloaderLogger() {
    static const AppLogger instance("KokoroAneResourceDownloader");
    return instance;
}

// Only letters, digits and "_" survive, so a name never leaves its folder.
std::string reducedVoiceName(std::string_view name) {
    std::string reduced;
    for (char32_t scalar : platform::codePoints(name)) {
        if (platform::isLetter(scalar) || platform::isDigit(scalar) || scalar == U'_') {
            platform::appendUtf8(reduced, scalar);
        }
    }
    return reduced;
}

// The whole body of a file of the repository, or nothing for a bad URL, a transport error or a status
// outside 2xx.
std::optional<std::string> fetchRemoteFile(Repo repo, const std::string& remotePath,
                                           const std::string& description) {
    const std::string text = ModelRegistry::baseURL() + "/" + ModelRegistry::mapRepoPath(repo.remotePath()) +
                             "/resolve/main/" + remotePath;
    const std::optional<platform::URL> url = platform::URL::fromString(text);
    if (!url) {
        return std::nullopt;
    }
    try {
        return AssetDownloader::fetchData(*url, description, HFClient::session(), downloaderLogger());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::filesystem::path
KokoroAneResourceDownloader::repositoryDirectory(KokoroAneVariant variant,
                                                 std::optional<std::filesystem::path> directory) {
    const std::filesystem::path root =
        directory ? *directory : TtsCacheDirectory::ensure() / std::string(modelsSubdirectory);
    return root / variant.repo().folderName();
}

std::filesystem::path
KokoroAneResourceDownloader::ensureModels(KokoroAneVariant variant,
                                          std::optional<std::filesystem::path> directory,
                                          const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path modelsDirectory =
        directory ? *directory : TtsCacheDirectory::ensure() / std::string(modelsSubdirectory);
    const std::filesystem::path repoDirectory = repositoryDirectory(variant, modelsDirectory);
    std::set<std::string> required = ModelNames::KokoroAne::requiredCoreMLModels();
    required.insert(std::string(ModelNames::KokoroAne::vocab));
    if (variant == KokoroAneVariant::mandarin) {
        required.insert("voices/zf_001.bin");
        required.insert(std::string(ModelNames::KokoroAne::g2pwModelZh));
    } else if (variant == KokoroAneVariant::japanese) {
        required.insert("voices/jf_alpha.bin");
    } else {
        // Spanish and French keep English's default voice file as their repository's default.
        required.insert("af_heart.bin");
    }

    const std::string variantName(variant.rawValue());
    KokoroAneModelCacheMigrationCoordinator::shared().repairIfNeeded(variant.repo(), modelsDirectory,
                                                                     repoDirectory, progressHandler);
    const bool present = std::all_of(required.begin(), required.end(), [&](const std::string& name) {
        std::error_code existence;
        return std::filesystem::exists(repoDirectory / name, existence);
    });
    if (present) {
        downloaderLogger().info("Kokoro ANE models (" + variantName + ") found in cache at " +
                                repoDirectory.string());
        return repoDirectory;
    }
    downloaderLogger().info("Downloading Kokoro ANE models (" + variantName + ") from HuggingFace...");
    ModelHub::download(variant.repo(), modelsDirectory, std::nullopt, {},
                       DownloadConfig(1800, 1048576, 120, 4), progressHandler);
    return repoDirectory;
}

std::filesystem::path KokoroAneResourceDownloader::ensureVoicePack(std::string_view name,
                                                                   const std::filesystem::path& repoDirectory,
                                                                   KokoroAneVariant variant) {
    const std::string voice = reducedVoiceName(name);
    if (voice.empty()) {
        throw KokoroAneError::downloadFailed("Invalid voice name: " + std::string(name));
    }
    const std::string relativePath = (variant.useVoicesSubdir() ? "voices/" : "") + voice + ".bin";
    const std::filesystem::path destination = repoDirectory / relativePath;
    std::error_code existence;
    if (std::filesystem::exists(destination, existence)) {
        return destination;
    }
    std::filesystem::create_directories(destination.parent_path());
    const std::string variantName(variant.rawValue());
    downloaderLogger().info("Downloading voice pack '" + voice + "' (" + variantName +
                            ") from HuggingFace...");

    const Repo repo = variant.repo();
    const std::optional<std::string_view> subPath = repo.subPath();
    const std::string rawPath = subPath ? std::string(*subPath) + "/" + relativePath : relativePath;
    const std::optional<std::string> raw = fetchRemoteFile(repo, rawPath, voice + " voice pack");
    if (raw && raw->size() == rawVoicePackBytes) {
        platform::writeFileAtomically(destination, *raw);
        downloaderLogger().info("Downloaded voice pack '" + voice + "' (" +
                                std::to_string(raw->size() / 1024) + " KB)");
        return destination;
    }
    const auto notFound = [&] {
        return KokoroAneError::voiceNotFound(std::string(name), variant, variant.knownVoices());
    };
    if (variant.useVoicesSubdir()) {
        throw notFound();
    }

    const std::string jsonPath = "voices/" + voice + ".json";
    const std::optional<std::string> json = fetchRemoteFile(repo, jsonPath, voice + " voice pack (json)");
    if (!json) {
        throw notFound();
    }
    std::optional<KokoroAneVoicePack> pack;
    try {
        pack = KokoroAneVoicePack::loadFromJSON(*json);
    } catch (const std::exception&) {
        throw notFound();
    }
    platform::writeFileAtomically(destination, pack->binaryData());
    downloaderLogger().info("Converted voice pack '" + voice + "' from " + jsonPath + " (" +
                            std::to_string(json->size() / 1024) + " KB → 510 KB)");
    return destination;
}

} // namespace sonqua
