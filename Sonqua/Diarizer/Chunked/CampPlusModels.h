#pragma once

#include <filesystem>
#include <memory>

#include "Platform/ML/Model.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {

// The CAM++ pair: a preprocessor that turns a waveform into acoustic features, and the network that
// turns them into a speaker embedding. Copies share the models.
struct CampPlusModels {
    // "CamPlusPreprocessor", on the CPU only.
    std::shared_ptr<platform::Model> preprocessor;
    // "CamPlusPlus", on the CPU and GPU.
    std::shared_ptr<platform::Model> model;

    // The models root's "campplus" folder.
    static std::filesystem::path modelsDirectory();
    // Makes the pair present there and returns the folder. Without force a folder holding both compiled
    // models is returned at once; with force it is deleted first (a failure to delete is ignored). The
    // hub's errors pass through.
    static std::filesystem::path download(bool force = false,
                                          const DownloadProgressHandler& progressHandler = {},
                                          const DownloadContext& context = {});
    // Both models of `directory`, each compiled first when only its package is there. Throws
    // ASRError::processingFailed for a model that is neither; the runtime's errors pass through.
    static CampPlusModels load(const std::filesystem::path& directory);
    // download() without force, then load().
    static CampPlusModels downloadAndLoad(const DownloadProgressHandler& progressHandler = {},
                                          const DownloadContext& context = {});
    // Both compiled models exist in `directory`, as any kind of entry.
    static bool modelsExist(const std::filesystem::path& directory);
};

} // namespace sonqua
