#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string_view>

#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/PocketTtsModelPlacement.h"
#include "Sonqua/Shared/PocketTtsPrecision.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsLanguage.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceData.h"

namespace sonqua {

// Puts the PocketTTS files the model store loads into the local cache: a language pack, the voice-cloning
// encoders, single voices and three small files that older cached packs lack. Folders come through the
// model hub; single files are fetched from "main" with one request each and written atomically. Calls
// block and keep no state; `stop` reaches every download and fetch.
class PocketTtsResourceDownloader {
public:
    PocketTtsResourceDownloader() = delete;

    // `directory` (or the TTS cache folder) + "Models/pocket-tts". Throws the cache folder's error.
    static std::filesystem::path repositoryDirectory(const std::optional<std::filesystem::path>& directory);

    // The pack folder ("v2.1/" + language) holding the required bundles and constants of the precision and
    // placement, downloaded when any is missing; the other precision's flow-LM bundle is removed. A
    // cached pack is completed with its small files where they lack (failures are only logged). Throws
    // the hub's errors, and modelNotFound for an `aneState` pack without its hand-installed bundle.
    static std::filesystem::path ensureModels(PocketTtsLanguage language,
                                              const std::optional<std::filesystem::path>& directory,
                                              PocketTtsPrecision precision, PocketTtsModelPlacement placement,
                                              const DownloadProgressHandler& progressHandler = {},
                                              std::stop_token stop = {});

    // The shared Mimi encoder bundle of voice cloning. Throws the hub's errors, and downloadFailed when
    // the bundle is still missing afterwards.
    static std::filesystem::path ensureMimiEncoder(const std::optional<std::filesystem::path>& directory,
                                                   std::stop_token stop = {});

    // The pack's own Mimi encoder bundle, downloaded (once more after clearing it when the first download
    // leaves it incomplete); nothing when it cannot be had, so that the shared encoder is used. Throws
    // only a cancellation.
    static std::optional<std::filesystem::path>
    ensurePackMimiEncoder(PocketTtsLanguage language, const std::optional<std::filesystem::path>& directory,
                          std::stop_token stop = {});

    // The voice from the pack's "constants_bin", fetched first when its file is missing. A fetched file
    // replaces nothing until it has loaded; a cached one that does not load is deleted and fetched again
    // once. Throws processingFailed for a name without letters, digits or "_", the fetch's and the
    // loader's errors.
    static PocketTtsVoiceData ensureVoice(std::string_view name, PocketTtsLanguage language,
                                          const std::filesystem::path& languageRoot,
                                          std::stop_token stop = {});
};

} // namespace sonqua
