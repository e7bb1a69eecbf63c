#pragma once

#include <filesystem>
#include <optional>

#include "Sonqua/Shared/Catalogue/ParakeetEncoderPrecision.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Recognition/AsrModelVersion.h"

namespace sonqua {

// Fetches a recognition model version's files into the model cache through the model hub, each
// test-loaded as it arrives, and its vocabulary beside them. Stateless; failures are
// AsrModelsError values and the hub's errors, unchanged.
struct AsrModelsDownloader {
    AsrModelsDownloader() = delete;

    // Returns the folder to load from. Without force a complete folder is returned at once. With
    // force the folder the hub works in is removed first (a link there is removed, never followed).
    static std::filesystem::path download(std::optional<std::filesystem::path> to, bool force,
                                          AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                                          const DownloadProgressHandler& progressHandler,
                                          const DownloadContext& context);
    // Fetches the vocabulary file, at the revision the models come from, when the hub left it out.
    static void ensureVocabularyDownloaded(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                                           const std::filesystem::path& targetDir,
                                           const DownloadContext& context);
};

} // namespace sonqua
