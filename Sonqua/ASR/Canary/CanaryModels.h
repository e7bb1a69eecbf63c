#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "Platform/ML/Model.h"
#include "Sonqua/Shared/CanaryPrecision.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Tokenizer.h"

namespace sonqua {

class AppLogger;

// The Canary 1B v2 set: preprocessor (samples to mel features), encoder, autoregressive decoder, output
// projection, and the token pieces. Copies share the models.
struct CanaryModels {
    std::shared_ptr<platform::Model> preprocessor;
    std::shared_ptr<platform::Model> encoder;
    std::shared_ptr<platform::Model> decoder;
    std::shared_ptr<platform::Model> projection;
    std::shared_ptr<const Tokenizer> tokenizer;

    // Application Support/Sonqua/Models (the temporary folder's when there is none).
    static std::filesystem::path modelsRootDirectory();
    // The models root's "canary-1b-v2".
    static std::filesystem::path modelDirectory();

    // download() without force, then load() of the folder it returns.
    static CanaryModels downloadAndLoad(CanaryPrecision precision,
                                        const DownloadProgressHandler& progressHandler = {},
                                        const DownloadContext& context = {});
    // Makes the precision's files present and returns the model folder; with force the folder is
    // deleted first (a failure to delete is ignored). The hub's errors pass through.
    static std::filesystem::path download(CanaryPrecision precision, bool force = false,
                                          const DownloadProgressHandler& progressHandler = {},
                                          const DownloadContext& context = {});
    // The four models of `directory`, each compiled first when only its package is there, and the
    // tokenizer. Throws ASRError.processingFailed "Canary model not found: <name>"; the runtime's and
    // the tokenizer's errors pass through.
    static CanaryModels load(const std::filesystem::path& directory, CanaryPrecision precision);
    // Every required name of the precision is an entry of `directory` (presence only).
    static bool modelsExist(const std::filesystem::path& directory, CanaryPrecision precision);

    static const AppLogger& logger();
};

} // namespace sonqua
