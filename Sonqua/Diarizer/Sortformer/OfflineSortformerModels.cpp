/*
 * Loads the offline model, from a local path or through the model hub, and runs it on one window
 * of mel features at a time. Both loading paths end in the constructor, which allocates the input
 * arrays once. runOffline then refills these arrays for each window, runs the prediction and
 * returns the speaker scores as a plain vector. Because the arrays are reused, whatever a window
 * does not overwrite would carry over from the window before.
 */
#include "Sonqua/Diarizer/Sortformer/OfflineSortformerModels.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "Sonqua/Diarizer/Sortformer/SortformerError.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/ML/ZeroCopyDiarizerFeatureProvider.h"
#include "Sonqua/Shared/Repo.h"

namespace sonqua {

namespace fs = std::filesystem;
using platform::MultiArrayDataType;

namespace {

using OfflineLoadClock = std::chrono::steady_clock;

const AppLogger& offlineModelsLogger() {
    static const AppLogger logger("OfflineSortformerModels");
    return logger;
}

double offlineSecondsSince(OfflineLoadClock::time_point start) {
    return std::chrono::duration<double>(OfflineLoadClock::now() - start).count();
}

} // namespace

OfflineSortformerModels::OfflineSortformerModels(const OfflineSortformerConfig& config,
                                                 std::shared_ptr<platform::Model> main,
                                                 double compilationDuration)
    : mainModel_(std::move(main)), compilationDuration_(compilationDuration), config_(config),
      memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {
    // A negative setting becomes 0 here; cast directly to size_t, it would turn into a huge
    // dimension.
    const auto count = [](int value) { return static_cast<std::size_t>(std::max(value, 0)); };
    melArray_ = memoryOptimizer_->createAlignedArray(
        {1, count(config.melFeatures), count(config.windowMelFrames())}, MultiArrayDataType::float32);
    melLengthArray_ = memoryOptimizer_->createAlignedArray({1}, MultiArrayDataType::int32);
}

OfflineSortformerModels OfflineSortformerModels::load(const OfflineSortformerConfig& config,
                                                      const fs::path& modelPath,
                                                      platform::ComputeUnits computeUnits) {
    const auto start = OfflineLoadClock::now();
    // A bundle that is already compiled is used in place. The clock started before this step, so
    // the duration stored with the models includes any compilation.
    const fs::path compiled =
        modelPath.extension() == ".mlmodelc" ? modelPath : platform::Model::compileModel(modelPath);
    platform::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    auto model = platform::Model::load(compiled, configuration);
    const double seconds = offlineSecondsSince(start);
    offlineModelsLogger().info(fmt::format("Loaded offline Sortformer model in {:.2f}s (computeUnits={})",
                                           seconds, computeUnits.rawValue()));
    return OfflineSortformerModels(config, std::move(model), seconds);
}

OfflineSortformerModels OfflineSortformerModels::loadFromHuggingFace(
    const OfflineSortformerConfig& config, const std::optional<fs::path>& cacheDirectory,
    platform::ComputeUnits computeUnits, const DownloadProgressHandler& progressHandler,
    const DownloadContext& context) {
    // This duration covers everything loadModels does, a download included, so it can be much
    // longer than that of a local load.
    const auto start = OfflineLoadClock::now();
    const fs::path directory = cacheDirectory.value_or(MLModelConfigurationUtils::defaultModelsDirectory());
    const std::string bundle = ModelNames::Sortformer::offlineBundle(config.precision);
    offlineModelsLogger().info(fmt::format("Downloading offline Sortformer model: {}...", bundle));
    const ModelHub::ModelTable models =
        ModelHub::loadModels(Repo::sortformer, {bundle}, directory, computeUnits, bundle,
                             DownloadConfig::defaultConfig(), progressHandler, context);
    const auto found = models.find(bundle);
    // An entry with a null model counts as a failure too, so the constructor below always gets a
    // model from this path.
    if (found == models.end() || !found->second) {
        throw SortformerError::modelLoadFailedError(
            "Failed to load offline Sortformer model from HuggingFace");
    }
    const double seconds = offlineSecondsSince(start);
    offlineModelsLogger().info(
        fmt::format("Offline Sortformer model loaded from HuggingFace in {:.2f}s", seconds));
    return OfflineSortformerModels(config, found->second, seconds);
}

// Although const, this writes into the shared input arrays through their pointers. Two calls at
// once, even on different copies of this object, would mix their windows;
// OfflineSortformerDiarizer prevents that for its own models by holding its lock during a run.
std::vector<float> OfflineSortformerModels::runOffline(std::span<const float> melTimeMajor,
                                                       std::int64_t validMelFrames) const {
    const auto window = static_cast<std::size_t>(std::max(config_.windowMelFrames(), 0));
    const auto bands = static_cast<std::size_t>(std::max(config_.melFeatures, 0));
    // Clamped to the window, so the loops below stay inside the array: with a window of 80, a
    // count of 95 is used as 80 and a count of -1 as 0.
    const auto valid = static_cast<std::size_t>(
        std::clamp<std::int64_t>(validMelFrames, 0, static_cast<std::int64_t>(window)));
    if (melTimeMajor.size() < valid * bands) {
        throw SortformerError::inferenceFailedError(
            fmt::format("{} mel values for {} frames of {} bands", melTimeMajor.size(), valid, bands));
    }
    platform::MultiArray& mel = *melArray_;
    float* data = mel.data<float>();
    // Band-major through the array's own strides: band j of frame i.
    const std::size_t bandStride = mel.strides()[1];
    // The strides come from the array because its rows may be padded. With a band stride of 64 and
    // a frame stride of 1, band 2 of frame 5 lies at 2 * 64 + 5 = 133.
    const std::size_t frameStride = mel.strides()[2];
    for (std::size_t j = 0; j < bands; ++j) {
        float* band = data + j * bandStride;
        for (std::size_t i = 0; i < valid; ++i) {
            band[i * frameStride] = melTimeMajor[i * bands + j];
        }
        // Clears what a longer earlier window left behind in the reused array.
        for (std::size_t i = valid; i < window; ++i) {
            band[i * frameStride] = 0.0f;
        }
    }
    // Tells the model where the real frames end and the zero padding begins.
    melLengthArray_->data<std::int32_t>()[0] = static_cast<std::int32_t>(valid);
    const ZeroCopyDiarizerFeatureProvider features({
        {"mel", platform::FeatureValue(melArray_)},
        {"mel_length", platform::FeatureValue(melLengthArray_)},
    });
    const platform::DictionaryFeatureProvider result = mainModel_->prediction(features);
    const auto preds = result.multiArray("speaker_preds");
    // An output of another element type is rejected in the same way as a missing one.
    if (!preds || preds->dataType() != MultiArrayDataType::float32) {
        throw SortformerError::inferenceFailedError("Missing speaker_preds");
    }
    // The size is whatever the model returned. The caller has to check that it covers the frames
    // it needs, as processCompleteLocked of the offline diarizer does.
    std::vector<float> values(preds->count());
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<float>(preds->number(i));
    }
    return values;
}

} // namespace sonqua
