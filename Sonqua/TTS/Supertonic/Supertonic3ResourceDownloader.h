#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/TTS/Supertonic/Supertonic3Voice.h"
#include "Sonqua/TTS/Supertonic/Supertonic3VoiceStyle.h"

namespace sonqua {

// Finds the Supertonic-3 model files and voice styles below a cache root (default the TTS cache's
// "Models") in "supertonic-3/", fetching what is missing from the model hub. Presence is a plain test of
// each name. Keeps no state; calls block.
class Supertonic3ResourceDownloader {
public:
    Supertonic3ResourceDownloader() = delete;

    // The model folder holding every file the vector-estimator variant ("dyn-int8", "ane-int4", none)
    // needs; when one is missing the whole set is handed to the hub, which skips what it holds. Throws
    // Supertonic3Error downloadFailed with the hub's reason, and the file system's error for the default
    // root.
    static std::filesystem::path ensureModels(const std::optional<std::filesystem::path>& directory,
                                              const std::optional<std::string>& veVariant,
                                              const DownloadProgressHandler& progressHandler = {});
    // "voice_styles/<voice>.json" in the model folder, fetching that one file alone when missing. The
    // file is used only once it loads: a fetched one replaces nothing until then, and a cached one that
    // does not load is deleted and fetched again once. Throws downloadFailed "voice M3: …" or "voice M3
    // missing after download", and the loader's errors.
    static std::filesystem::path downloadVoiceStyle(Supertonic3Voice voice,
                                                    const std::optional<std::filesystem::path>& directory,
                                                    const DownloadProgressHandler& progressHandler = {});
    // The voice's style, loaded once; the errors of downloadVoiceStyle.
    static Supertonic3VoiceStyle loadVoiceStyle(Supertonic3Voice voice,
                                                const std::optional<std::filesystem::path>& directory,
                                                const DownloadProgressHandler& progressHandler = {});

private:
    static std::pair<std::filesystem::path, Supertonic3VoiceStyle>
    ensureVoiceStyle(Supertonic3Voice voice, const std::optional<std::filesystem::path>& directory,
                     const DownloadProgressHandler& progressHandler);
};

} // namespace sonqua
