#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {

// Puts the LuxTTS model repository into the local cache, fetching it from the model hub when any required
// file of the variant is missing. Presence is a plain existence test per file. Calls block.
class LuxTtsResourceDownloader {
public:
    LuxTtsResourceDownloader() = delete;

    // `directory` (else "Models" in the speech cache, made when missing) + "luxtts". Throws
    // LuxTtsError::downloadFailed with the hub's reason, and the cache directory's own errors.
    static std::filesystem::path ensureModels(const std::optional<std::filesystem::path>& directory,
                                              const std::string& variant,
                                              const DownloadProgressHandler& progressHandler = {});
};

} // namespace sonqua
