/*
 * Builds hub addresses for single repository files and stores such files locally. Both public URL
 * forms go through one text builder, so they cannot disagree about an address. Storing takes the
 * throwing form first, then downloads, then writes, so a bad address or a failed transfer leaves
 * the destination untouched.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneRemoteAsset.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/AssetDownloader.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/TTS/Kokoro/KokoroAneConstants.h"

namespace sonqua {

namespace {

// The path is appended as given, without escaping: "voices/a.json" ends in
// "/resolve/main/voices/a.json", and a leading slash would be doubled.
std::string urlText(std::string_view remotePath) {
    return ModelRegistry::baseURL() + "/" + ModelRegistry::mapRepoPath(KokoroAneConstants::g2pRemoteRepo) +
           "/resolve/main/" + std::string(remotePath);
}

} // namespace

std::optional<platform::URL> KokoroAneRemoteAsset::url(std::string_view remotePath) {
    return platform::URL::fromString(urlText(remotePath));
}

platform::URL KokoroAneRemoteAsset::requireURL(std::string_view remotePath) {
    const std::string text = urlText(remotePath);
    std::optional<platform::URL> parsed = platform::URL::fromString(text);
    if (!parsed) {
        throw ModelRegistry::Error::invalidURL(text);
    }
    return *parsed;
}

void KokoroAneRemoteAsset::fetchAndStore(std::string_view remotePath,
                                         const std::filesystem::path& destination,
                                         const std::string& description, const AppLogger& logger) {
    const platform::URL from = requireURL(remotePath);
    const std::string body = AssetDownloader::fetchData(from, description, HFClient::session(), logger);
    platform::writeFileAtomically(destination, body);
    // The division rounds down, so a body of 1500 bytes is logged as 1 KB.
    logger.info("Cached " + destination.filename().string() + " (" + std::to_string(body.size() / 1024) +
                " KB)");
}

} // namespace sonqua
