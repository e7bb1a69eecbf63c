#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/TTS/Shared/KokoroAneVariant.h"

namespace sonqua {

// Puts the files the Kokoro engine reads into the local cache, fetching what is missing from the model
// hub. Calls block; each returns where its asset lies.
class KokoroAneResourceDownloader {
public:
    KokoroAneResourceDownloader() = delete;

    static constexpr std::string_view modelsSubdirectory = "Models";

    // The variant's repository folder under `directory`, or under the TTS cache folder's "Models" when
    // none is given (the cache folder's error is thrown).
    static std::filesystem::path repositoryDirectory(KokoroAneVariant variant,
                                                     std::optional<std::filesystem::path> directory);

    // The variant's repository folder holding the seven stage bundles, the vocabulary and the default
    // voice (and for Mandarin the g2pW bundle), after replacing stage bundles of an older layout;
    // downloads the repository when any of them is missing. Throws the repair's or download's error.
    static std::filesystem::path ensureModels(KokoroAneVariant variant,
                                              std::optional<std::filesystem::path> directory,
                                              const DownloadProgressHandler& progressHandler = {});

    // The voice's raw pack in `repoDirectory` ("voices/" for Mandarin and Japanese), fetched when
    // missing: the raw form when the hub has one of the right size, else (English, Spanish, French) the
    // JSON form, converted. The name keeps only letters, digits and "_". Throws downloadFailed for a name
    // with nothing left, voiceNotFound when neither form can be had, and the file system's errors.
    static std::filesystem::path ensureVoicePack(std::string_view name,
                                                 const std::filesystem::path& repoDirectory,
                                                 KokoroAneVariant variant);
};

} // namespace sonqua
