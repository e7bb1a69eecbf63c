#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Net/URL.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// Single files of the Kokoro repository on the hub: where they are, and fetching one whole into memory
// and storing it.
class KokoroAneRemoteAsset {
public:
    KokoroAneRemoteAsset() = delete;

    // base/<mapped "Ravensk/kokoro-82m-coreml">/resolve/main/<remotePath>; absent when that is no URL.
    static std::optional<platform::URL> url(std::string_view remotePath);
    // The same, throwing ModelRegistry::Error::invalidURL with the text when it is no URL.
    static platform::URL requireURL(std::string_view remotePath);

    // Fetches the file whole and writes it atomically to `destination`, so a reader sees no half file.
    // Throws invalidURL, the transport's error, AssetDownloader::Error for a status outside 2xx, and the
    // write's error.
    static void fetchAndStore(std::string_view remotePath, const std::filesystem::path& destination,
                              const std::string& description, const AppLogger& logger);
};

} // namespace sonqua
