/*
 * Gets hold of the segmentation and embedding models and measures how long that took. The hub
 * route runs through download, to which downloadIfNeeded and one load overload forward;
 * fromLoadedModels then picks the pair out of the hub's table. The other load overload takes two
 * local bundles straight to the runtime. No model is kept here: ownership leaves with the returned
 * struct.
 */
#include "Sonqua/Diarizer/Chunked/DiarizerModels.h"

#include <chrono>
#include <vector>

#include "Platform/Foundation/Environment.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/DiarizerError.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

// A function-local static is built on first use, under the language's thread-safe initialisation,
// so it does not depend on the order in which other globals are set up.
const AppLogger& diarizerModelsLogger() {
    static const AppLogger shared("DiarizerModels");
    return shared;
}

// `start` must come from the same clock that is passed in, otherwise the difference means nothing.
// The result is in fractional seconds: 2,500 ms gives 2.5.
double secondsSince(platform::Clock& clock, platform::Clock::TimePoint start) {
    return std::chrono::duration<double>(clock.now() - start).count();
}

} // namespace

std::set<std::string> DiarizerModels::requiredModelNames() {
    return ModelNames::Diarizer::requiredModels();
}

fs::path DiarizerModels::defaultModelsDirectory() {
    return MLModelConfigurationUtils::defaultModelsDirectory(Repo::diarizer);
}

platform::ModelConfiguration DiarizerModels::defaultConfiguration() {
    return MLModelConfigurationUtils::defaultConfiguration(platform::Environment::get("CI")
                                                               ? platform::ComputeUnits::cpuAndNeuralEngine
                                                               : platform::ComputeUnits::all);
}

DiarizerModels DiarizerModels::download(const std::optional<fs::path>& directory,
                                        const std::optional<platform::ModelConfiguration>& configuration,
                                        const DownloadProgressHandler& progressHandler,
                                        const DownloadContext& context) {
    diarizerModelsLogger().info("Checking for diarizer models...");
    platform::Clock& clock = context.clockOrSystem();
    // The start is taken before the hub call, so fetching counts towards the duration as well as
    // loading.
    const auto start = clock.now();
    // Only the parent of this path reaches the hub: /models/speaker-diarization is passed on as
    // /models.
    const fs::path folder = directory.value_or(defaultModelsDirectory());
    const platform::ComputeUnits computeUnits = configuration.value_or(defaultConfiguration()).computeUnits;
    // A set iterates in sorted order without duplicates, so the hub gets the names in a stable
    // order.
    const std::set<std::string> names = requiredModelNames();
    // The hub appends the repository's folder name itself.
    const ModelHub::ModelTable models = ModelHub::loadModels(
        Repo::diarizer, std::vector<std::string>(names.begin(), names.end()), folder.parent_path(),
        computeUnits, std::nullopt, DownloadConfig::defaultConfig(), progressHandler, context);
    return fromLoadedModels(models, secondsSince(clock, start));
}

DiarizerModels
DiarizerModels::downloadIfNeeded(const std::optional<fs::path>& directory,
                                 const std::optional<platform::ModelConfiguration>& configuration,
                                 const DownloadProgressHandler& progressHandler,
                                 const DownloadContext& context) {
    return download(directory, configuration, progressHandler, context);
}

DiarizerModels DiarizerModels::load(const std::optional<fs::path>& directory,
                                    const std::optional<platform::ModelConfiguration>& configuration,
                                    const DownloadProgressHandler& progressHandler,
                                    const DownloadContext& context) {
    // Resolving the default here gives the same folder that download would choose for an empty
    // optional.
    return download(directory.value_or(defaultModelsDirectory()), configuration, progressHandler, context);
}

DiarizerModels DiarizerModels::load(const fs::path& localSegmentationModel,
                                    const fs::path& localEmbeddingModel,
                                    const std::optional<platform::ModelConfiguration>& configuration) {
    diarizerModelsLogger().info("Loading predownloaded models");
    const platform::ModelConfiguration used = configuration.value_or(defaultConfiguration());
    // This overload takes no context, so the time always comes from the system clock.
    platform::Clock& clock = *platform::SystemClock::shared();
    const auto start = clock.now();
    // If the second load throws, this local releases the first model, and the caller never sees a
    // half-filled struct.
    DiarizerModels models;
    models.segmentationModel = platform::Model::load(localSegmentationModel, used);
    models.embeddingModel = platform::Model::load(localEmbeddingModel, used);
    models.compilationDuration = secondsSince(clock, start);
    return models;
}

DiarizerModels DiarizerModels::fromLoadedModels(const ModelHub::ModelTable& models,
                                                double compilationDuration) {
    const auto segmentation = models.find(std::string(ModelNames::Diarizer::segmentationFile));
    const auto embedding = models.find(std::string(ModelNames::Diarizer::embeddingFile));
    // Looking up with find turns a missing entry into a diarizer error; the table is const, so
    // operator[] would not compile.
    if (segmentation == models.end() || embedding == models.end()) {
        throw DiarizerError::modelDownloadFailed();
    }
    // The order follows the struct's field declarations. The shared pointers are copied, so the
    // models outlive the table.
    return {segmentation->second, embedding->second, compilationDuration};
}

} // namespace sonqua
