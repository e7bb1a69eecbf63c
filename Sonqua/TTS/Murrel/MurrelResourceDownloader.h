#pragma once

#include <filesystem>
#include <optional>

#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/MurrelVariant.h"

namespace sonqua {

// Puts a Murrel variant's encoder and eight synthesizer bundles into the local cache, downloading the
// variant's repository folder when any is missing. Presence is a plain file-name test. Calls block.
class MurrelResourceDownloader {
public:
    MurrelResourceDownloader() = delete;

    // `directory` (else the TTS cache's "Models") + the variant's folder. Throws MurrelError
    // downloadFailed with the hub's reason, and the file system's errors for the default folder.
    static std::filesystem::path ensureModels(MurrelVariant variant,
                                              const std::optional<std::filesystem::path>& directory,
                                              const DownloadProgressHandler& progressHandler = {});
};

} // namespace sonqua
