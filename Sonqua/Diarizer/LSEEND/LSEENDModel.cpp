/*
 * Loads a compiled LS-EEND bundle, from a given path or through the hub cache, and runs it one
 * chunk at a time. A prediction takes the lock, lets the runtime write probabilities and new state
 * into the input's own arrays, then copies out the rows past the warm-up. Because the state
 * advances inside the input, chunks of one stream must be predicted in order.
 */
#include "Sonqua/Diarizer/LSEEND/LSEENDModel.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/ML/ModelError.h"
#include "Platform/ML/MultiArrayCopy.h"
#include "Platform/ML/MultiArrayLayout.h"
#include "Sonqua/Diarizer/LSEEND/LSEENDError.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"

namespace sonqua {

namespace fs = std::filesystem;

LSEENDModel::LSEENDModel(const std::filesystem::path& modelURL, platform::ComputeUnits computeUnits)
    : model_(platform::Model::load(modelURL, MLModelConfigurationUtils::defaultConfiguration(computeUnits))) {
    // The model must be loaded first, since the configuration is text inside its own description.
    const auto& creatorDefined = model_->modelDescription().metadata.creatorDefined;
    const auto config = creatorDefined.find("config");
    if (config == creatorDefined.end()) {
        throw LSEENDError::initializationFailedError("No `config` found in model metadata");
    }
    metadata_ = LSEENDMetadata::fromJSON(nlohmann::json::parse(config->second));
}

std::vector<float> LSEENDModel::predict(LSEENDInput& input) const {
    // Held until the rows have been copied out, so no other prediction on this model runs between
    // writing the probabilities and reading them.
    std::lock_guard guard(mutex_);
    runModel(input);
    // Checked only after the run, because a chunk made up of warm-up frames must still advance the
    // state. With chunkSize 10 and 10 warm-up frames, 0 rows remain and the result is empty.
    const int valid = metadata_.chunkSize - input.warmupFrames();
    if (valid < 1 || metadata_.maxSpeakers < 1) {
        return {};
    }
    return validFrames(*input.outputProbs(), metadata_.chunkSize, metadata_.maxSpeakers,
                       input.warmupFrames());
}

void LSEENDModel::runModel(LSEENDInput& input) const {
    const platform::PredictionOptions& options = input.predictionOptions();
    try {
        model_->prediction(input, options);
        return;
    } catch (const platform::ModelError& error) {
        // Only a refusal of the caller's arrays leads to the second attempt; every other model
        // error goes to the caller.
        if (error.code() != platform::ModelError::Code::outputBackingRefused) {
            throw;
        }
    }
    // A model that refuses caller arrays runs without them; its outputs are then copied into the
    // arrays they would have been written to.
    const auto outputs = model_->prediction(input);
    // The state arrays are inputs as well as destinations, so they are overwritten only once the
    // prediction has returned. An output the model did not produce is skipped, and its array keeps
    // its previous values.
    for (const auto& [name, backing] : options.outputBackings) {
        if (const auto produced = outputs.multiArray(name)) {
            platform::copyElements(*produced, *backing);
        }
    }
}

// Copies row by row because aligned rows may carry padding. With 10 speakers and a row stride of
// 16, row 2 starts at element 32, 10 values are taken and 6 are skipped. warmupFrames must lie
// between 0 and chunkSize, since the differences are cast to an unsigned type.
std::vector<float> LSEENDModel::validFrames(const platform::MultiArray& probs, int chunkSize, int maxSpeakers,
                                            int warmupFrames) {
    const auto& strides = probs.strides();
    // Each row is copied as one contiguous range, which is correct only when neighbouring speakers
    // are adjacent in memory.
    if (strides.size() < 2 || strides.back() != 1) {
        throw LSEENDError::inferenceFailedError(
            fmt::format("Probs innermost stride must be 1. CoreML model produced strides: {}.",
                        platform::MultiArrayLayout::text(strides)));
    }
    const std::size_t rowStride = strides[strides.size() - 2];
    const auto speakers = static_cast<std::size_t>(maxSpeakers);
    const float* data = probs.data<float>();
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(chunkSize - warmupFrames) * speakers);
    for (auto row = static_cast<std::size_t>(warmupFrames); row < static_cast<std::size_t>(chunkSize);
         ++row) {
        values.insert(values.end(), data + row * rowStride, data + row * rowStride + speakers);
    }
    return values;
}

std::shared_ptr<LSEENDModel> LSEENDModel::loadFromHuggingFace(ModelNames::LSEEND::Variant variant,
                                                              ModelNames::LSEEND::StepSize stepSize,
                                                              const std::optional<fs::path>& cacheDirectory,
                                                              platform::ComputeUnits computeUnits,
                                                              const DownloadProgressHandler&) {
    const AppLogger logger("LS-EEND Model");
    const fs::path root = cacheDirectory.value_or(MLModelConfigurationUtils::defaultModelsDirectory());
    HubFiles::createDirectories(root);
    const Repo repo = variant.repo();
    const fs::path repoFolder = root / repo.folderName();
    const std::string relativePath =
        fmt::format("{}/{}", repo.subPath().value_or(""), variant.fileName(stepSize));
    const fs::path modelPath = repoFolder / relativePath;

    // Presence of the path is the whole cache test; the contents are first read when the
    // constructor loads the bundle.
    if (!HubFiles::exists(modelPath)) {
        logger.info(fmt::format("Models not found in cache at {}; downloading {}\u2026", modelPath.string(),
                                relativePath));
        ModelHub::download(repo, relativePath, repoFolder, DownloadConfig::defaultConfig(), {}, {});
    }
    // A download that returns normally need not have produced this exact path, so it is tested
    // again before loading.
    if (!HubFiles::exists(modelPath)) {
        throw LSEENDError::initializationFailedError(
            fmt::format("HF download completed but mlmodelc missing at {}. Expected HF path: {}",
                        modelPath.string(), relativePath));
    }
    return std::make_shared<LSEENDModel>(modelPath, computeUnits);
}

} // namespace sonqua
