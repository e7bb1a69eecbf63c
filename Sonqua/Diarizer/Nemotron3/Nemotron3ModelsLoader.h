#pragma once

#include <filesystem>
#include <optional>

#include "Platform/ML/ComputeUnits.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Config.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Models.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {

// Where the Nemotron 3 model files live, how they are fetched and cached, and how they are loaded.
// Stateless.
struct Nemotron3ModelsLoader {
    Nemotron3ModelsLoader() = delete;

    // `cacheDirectory` (by default the models root) + the repository's folder name.
    static std::filesystem::path repositoryFolder(const std::optional<std::filesystem::path>& cacheDirectory);
    // Makes sure the repository folder holds current model files (discarding a cache of other weights,
    // downloading what is missing), then loads. Download, deletion and load errors pass unchanged.
    static Nemotron3Models loadFromHuggingFace(const Nemotron3Config& config,
                                               const std::optional<std::filesystem::path>& cacheDirectory,
                                               platform::ComputeUnits computeUnits,
                                               const DownloadProgressHandler& progressHandler,
                                               const DownloadContext& context);
    // Loads `directory`/modelFileName (or compiles its ".mlpackage") with the side files of
    // `directory`; downloads nothing. Throws Nemotron3Error::modelLoadFailed for missing or malformed
    // files, the model runtime's errors otherwise.
    static Nemotron3Models load(const Nemotron3Config& config, const std::filesystem::path& directory,
                                platform::ComputeUnits computeUnits);
    // Deletes the repository folder unless its weights marker names the current weights. Throws the
    // deletion's error.
    static void discardStaleCache(const std::filesystem::path& repositoryFolder);
};

} // namespace sonqua
