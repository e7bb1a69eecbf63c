#pragma once

#include <filesystem>
#include <memory>

#include "Platform/ML/Model.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {

class AppLogger;

// The FSMN model pair: a preprocessor that turns the waveform into 400-value feature frames, one
// per 10 ms, and a scorer that gives each frame class scores, silence first. Copies share the models.
struct FsmnVadModels {
    // "FsmnVadPreprocessor", on the CPU only.
    std::shared_ptr<platform::Model> preprocessor;
    // "FsmnVad", on the CPU and the Neural Engine.
    std::shared_ptr<platform::Model> scorer;

    // Application Support/Sonqua/Models (the temporary folder's when there is none).
    static std::filesystem::path modelsRootDirectory();
    // Makes the pair present in the models root's "fsmn-vad" folder and returns that folder. Without
    // force a folder holding both models is returned at once; with force the folder is deleted first
    // (a failure to delete is ignored). The hub's errors pass through.
    static std::filesystem::path download(bool force = false,
                                          const DownloadProgressHandler& progressHandler = {},
                                          const DownloadContext& context = {});
    // Both models of `directory`, each compiled first when only its package is there. Throws
    // ASRError::processingFailed for a model that is neither; the runtime's errors pass through.
    static FsmnVadModels load(const std::filesystem::path& directory);
    // download() without force, then load().
    static FsmnVadModels downloadAndLoad(const DownloadProgressHandler& progressHandler = {},
                                         const DownloadContext& context = {});
    // Both compiled models exist in `directory`, as any kind of entry.
    static bool modelsExist(const std::filesystem::path& directory);

    static const AppLogger& logger();
};

} // namespace sonqua
