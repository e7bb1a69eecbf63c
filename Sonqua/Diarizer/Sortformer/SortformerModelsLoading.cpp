/*
 * Builds a SortformerModels from either a source model on disk or a configuration whose model is
 * obtained through ModelHub. Both loaders start a steady clock on entry, settle the compute units,
 * obtain a platform::Model and hand it with the elapsed seconds to the constructor, which
 * allocates the input arrays. Errors raised on the way are not caught here.
 */
#include <chrono>

#include <fmt/format.h>

#include "Sonqua/Diarizer/Sortformer/SortformerError.h"
#include "Sonqua/Diarizer/Sortformer/SortformerModels.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/Repo.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"

// Loading the streaming Sortformer model from a local source model or from the model hub.
namespace sonqua {

namespace fs = std::filesystem;

namespace {

using SortformerLoadClock = std::chrono::steady_clock;

// The function-local static is built on first use, and only once even when several threads load at
// the same time.
const AppLogger& sortformerLoadingLogger() {
    static const AppLogger logger("SortformerModels");
    return logger;
}

// A steady clock keeps the duration right when the system time is adjusted during a long load.
double sortformerSecondsSince(SortformerLoadClock::time_point start) {
    return std::chrono::duration<double>(SortformerLoadClock::now() - start).count();
}

} // namespace

SortformerModels SortformerModels::load(const SortformerConfig& config, const fs::path& mainModelPath,
                                        std::optional<platform::ComputeUnits> computeUnits) {
    const AppLogger& logger = sortformerLoadingLogger();
    logger.info("Loading Sortformer models from local paths (combined pipeline mode)");
    const auto start = SortformerLoadClock::now();
    logger.info("Compiling main model...");
    // Model::load below takes the path returned here, not the source path, so compilation has to
    // come first.
    const fs::path compiled = platform::Model::compileModel(mainModelPath);
    platform::ModelConfiguration configuration;
    // value_or evaluates its argument first, so recommendedComputeUnits runs even when the caller
    // chose the units.
    configuration.computeUnits = computeUnits.value_or(recommendedComputeUnits(config));
    auto model = platform::Model::load(compiled, configuration);
    logger.info(
        fmt::format("Loaded main Sortformer model (computeUnits={})", configuration.computeUnits.rawValue()));
    // Covers compiling and loading; the input arrays are allocated afterwards, in the constructor.
    const double seconds = sortformerSecondsSince(start);
    logger.info(fmt::format("Models loaded in {:.2f}s", seconds));
    return SortformerModels(config, std::move(model), seconds);
}

SortformerModels SortformerModels::loadFromHuggingFace(const SortformerConfig& config,
                                                       const std::optional<fs::path>& cacheDirectory,
                                                       std::optional<platform::ComputeUnits> computeUnits,
                                                       const DownloadProgressHandler& progressHandler,
                                                       const DownloadContext& context) {
    const AppLogger& logger = sortformerLoadingLogger();
    logger.info("Loading Sortformer models from HuggingFace...");
    const auto start = SortformerLoadClock::now();
    const fs::path directory = cacheDirectory.value_or(MLModelConfigurationUtils::defaultModelsDirectory());
    // Has to precede the dereference of modelVariant below and the hub request.
    if (!config.modelVariant) {
        throw SortformerError::modelLoadFailedError("Unsupported Sortformer configuration");
    }
    // This one name is both the file requested from the hub and the key looked up in the returned
    // table.
    const std::string fileName = config.modelVariant->fileName(config.precision);
    logger.info(fmt::format("Downloading Sortformer models from HuggingFace from bundle: {}...", fileName));
    const platform::ComputeUnits units = computeUnits.value_or(recommendedComputeUnits(config));
    const ModelHub::ModelTable models =
        ModelHub::loadModels(Repo::sortformer, {fileName}, directory, units, fileName,
                             DownloadConfig::defaultConfig(), progressHandler, context);
    const auto found = models.find(fileName);
    // An absent entry and a null model end in the same error.
    if (found == models.end() || !found->second) {
        throw SortformerError::modelLoadFailedError("Failed to load Sortformer models from HuggingFace");
    }
    // Includes any download time, so compilationDuration() covers more than compiling for a model
    // loaded this way.
    const double seconds = sortformerSecondsSince(start);
    logger.info(fmt::format("Sortformer models loaded from HuggingFace in {:.2f}s", seconds));
    return SortformerModels(config, found->second, seconds);
}

} // namespace sonqua
