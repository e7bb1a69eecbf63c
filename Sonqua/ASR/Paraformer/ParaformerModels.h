#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "Platform/ML/Model.h"
#include "Sonqua/ASR/Paraformer/ParaformerPrecision.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {

class AppLogger;

// The Paraformer large Chinese set: preprocessor (scaled samples to 560-wide feature frames), encoder,
// the per-frame firing weights, the non-autoregressive decoder, and the token pieces. Copies share the
// models.
struct ParaformerModels {
    std::shared_ptr<platform::Model> preprocessor;
    std::shared_ptr<platform::Model> encoder;
    std::shared_ptr<platform::Model> cifAlphas;
    std::shared_ptr<platform::Model> decoder;
    std::map<int, std::string> vocabulary;

    // Application Support/Sonqua/Models (the temporary folder's when there is none).
    static std::filesystem::path modelsRootDirectory();
    // The models root's "paraformer-large-zh".
    static std::filesystem::path modelDirectory();
    // The four compiled models of the precision and "vocab.json".
    static std::set<std::string> requiredFiles(ParaformerPrecision precision);

    // Through the hub's load with its one repair of a broken cache.
    static ParaformerModels downloadAndLoad(ParaformerPrecision precision,
                                            const DownloadProgressHandler& progressHandler = {},
                                            const DownloadContext& context = {});
    // Makes the precision's files present and returns the model folder; with force the folder is
    // deleted first (a failure to delete is ignored). The hub's errors pass through.
    static std::filesystem::path download(ParaformerPrecision precision, bool force = false,
                                          const DownloadProgressHandler& progressHandler = {},
                                          const DownloadContext& context = {});
    // The four models of `directory` (the preprocessor on the CPU, the others on the CPU and Neural
    // Engine), each compiled first when only its package is there, and the vocabulary. Throws
    // ASRError.processingFailed "Paraformer model not found: <name>" or for a bad vocabulary; the
    // runtime's and the file's errors pass through.
    static ParaformerModels load(const std::filesystem::path& directory, ParaformerPrecision precision);
    // No required file of the precision is missing or incomplete in `directory`.
    static bool modelsExist(const std::filesystem::path& directory, ParaformerPrecision precision);

    static const AppLogger& logger();
};

} // namespace sonqua
