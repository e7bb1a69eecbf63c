#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {

// Puts the StyleTTS2 model bundles into the local cache, fetching what is missing from the model hub.
// Presence is a plain file-name test. Calls block. (The front-end files are StyleTTS2FrontEndAssets'.)
class StyleTTS2ResourceDownloader {
public:
    StyleTTS2ResourceDownloader() = delete;

    // `directory` (else the default root) + "styletts2", the eight default bundles downloaded when any
    // is missing. Throws StyleTTS2Error downloadFailed with the hub's reason.
    static std::filesystem::path ensureDefaultModels(const std::optional<std::filesystem::path>& directory,
                                                     const DownloadProgressHandler& progressHandler = {});

    // The bucket's BERT and sampler bundles in `engineFolder`, downloaded when either is missing. Throws
    // StyleTTS2Error noBucketAvailable for a size other than 64, 128, 256, and downloadFailed
    // "bucket T=<T> — <reason>".
    static void ensureBucket(std::int64_t forT, const std::filesystem::path& engineFolder);
};

} // namespace sonqua
