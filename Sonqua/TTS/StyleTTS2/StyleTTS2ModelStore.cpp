/*
 * Downloads, loads and hands out the CoreML models of the synthesizer's stages. loadIfNeeded()
 * brings in the default set and must succeed before the accessors work. Two stages, bert and the
 * sampler, also have larger variants for longer inputs, which are fetched and cached on first use.
 * mutex_ guards the models, both variant caches and the model folder, and is released during
 * downloads and loads.
 */
#include "Sonqua/TTS/StyleTTS2/StyleTTS2ModelStore.h"

#include <chrono>
#include <exception>

#include <fmt/format.h>

#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/ML/ModelBundleLoader.h"
#include "Sonqua/TTS/StyleTTS2/StyleTTS2Constants.h"
#include "Sonqua/TTS/StyleTTS2/StyleTTS2ResourceDownloader.h"
#include "Sonqua/TTS/StyleTTS2Error.h"

namespace sonqua {

namespace {

using Units = platform::ComputeUnits;

// Both handlers throw, so a bundle that is missing or will not load reaches callers as a
// StyleTTS2Error carrying the file name, and loading stops there.
const ModelBundleFailures styleTts2Failures{
    [](const std::string& fileName) { throw StyleTTS2Error::modelFileNotFound(fileName); },
    [](const std::string& fileName, const std::exception& underlying) {
        throw StyleTTS2Error::corruptedModel(fileName, underlying.what());
    }};

// Bucket 300, for example, gives "bert_fp16_t300.mlmodelc" for bert. The result must match the
// bundle's name on disk exactly.
std::string bucketFileName(bool bert, std::int64_t bucket) {
    return (bert ? "bert_fp16_t" : "fused_diffusion_sampler_fp16_t") + std::to_string(bucket) + ".mlmodelc";
}

} // namespace

StyleTTS2ModelStore::StyleTTS2ModelStore(std::optional<std::filesystem::path> directory,
                                         platform::ComputeUnits computeUnits)
    : logger_("StyleTTS2ModelStore"), directory_(std::move(directory)), computeUnits_(computeUnits) {}

// A cpuOnly store overrides the stage's preference; any other setting leaves it as it is. A store
// made with cpuAndGPU, for example, still loads bert with all units.
platform::ComputeUnits StyleTTS2ModelStore::unitsFor(platform::ComputeUnits stageUnits) const {
    return computeUnits_ == Units::cpuOnly ? Units(Units::cpuOnly) : stageUnits;
}

// The lock is held for the check and for each assignment, not for the slow work between them. Any
// failure leaves models_ empty, so the next call tries again from the start.
void StyleTTS2ModelStore::loadIfNeeded() {
    {
        std::lock_guard lock(mutex_);
        if (models_) {
            return;
        }
    }
    const std::filesystem::path folder = StyleTTS2ResourceDownloader::ensureDefaultModels(directory_);
    {
        // The folder is recorded before loading, so it stays known even if one of the bundles then
        // fails to load.
        std::lock_guard lock(mutex_);
        repoDirectory_ = folder;
    }
    logger_.info("Loading StyleTTS2 CoreML models from " + folder.string() + "\u2026");
    const auto started = std::chrono::steady_clock::now();

    namespace Names = ModelNames::StyleTTS2;
    const auto load = [&](std::string_view fileName, platform::ComputeUnits units) {
        return loadModelBundle(folder, std::string(fileName), units, logger_, styleTts2Failures);
    };
    DefaultModels loaded;
    // The stages given cpuOnly directly, without unitsFor(), run on the CPU whatever the store was
    // created with.
    loaded.textEncoder = load(Names::textEncoderFile, Units::cpuOnly);
    loaded.bert = load(Names::bertFile, unitsFor(Units::all));
    loaded.refEncoder = load(Names::refEncoderFile, unitsFor(Units::cpuAndGPU));
    loaded.fusedDiffusionSampler = load(Names::fusedDiffusionSamplerFile, unitsFor(Units::all));
    loaded.durationPredictor = load(Names::durationPredictorFile, Units::cpuOnly);
    loaded.fusedF0nHarSource = load(Names::fusedF0nHarSourceFile, Units::cpuOnly);
    loaded.decoderPre = load(Names::decoderPreFile, unitsFor(Units::cpuAndNeuralEngine));
    loaded.decoderUpsample = load(Names::decoderUpsampleFile, Units::cpuOnly);
    {
        // The set is published only when all eight models are in place, so no reader sees a partly
        // filled one.
        std::lock_guard lock(mutex_);
        models_ = std::move(loaded);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    logger_.info(fmt::format("StyleTTS2 default models loaded in {:.2f}s", seconds));
}

// The pointer to member picks the field, so the readiness check and the locking live here once for
// all accessors. The entry is copied out while the lock is held.
StyleTTS2ModelStore::ModelPointer
StyleTTS2ModelStore::defaultModel(ModelPointer DefaultModels::*field) const {
    std::lock_guard lock(mutex_);
    if (!models_) {
        throw StyleTTS2Error::notInitialized();
    }
    return (*models_).*field;
}

StyleTTS2ModelStore::ModelPointer StyleTTS2ModelStore::textEncoder() const {
    return defaultModel(&DefaultModels::textEncoder);
}
StyleTTS2ModelStore::ModelPointer StyleTTS2ModelStore::bert() const {
    return defaultModel(&DefaultModels::bert);
}
StyleTTS2ModelStore::ModelPointer StyleTTS2ModelStore::refEncoder() const {
    return defaultModel(&DefaultModels::refEncoder);
}
StyleTTS2ModelStore::ModelPointer StyleTTS2ModelStore::fusedDiffusionSampler() const {
    return defaultModel(&DefaultModels::fusedDiffusionSampler);
}
StyleTTS2ModelStore::ModelPointer StyleTTS2ModelStore::durationPredictor() const {
    return defaultModel(&DefaultModels::durationPredictor);
}
StyleTTS2ModelStore::ModelPointer StyleTTS2ModelStore::fusedF0nHarSource() const {
    return defaultModel(&DefaultModels::fusedF0nHarSource);
}
StyleTTS2ModelStore::ModelPointer StyleTTS2ModelStore::decoderPre() const {
    return defaultModel(&DefaultModels::decoderPre);
}
StyleTTS2ModelStore::ModelPointer StyleTTS2ModelStore::decoderUpsample() const {
    return defaultModel(&DefaultModels::decoderUpsample);
}

// Returns the first size that holds the count, which is the smallest one only while
// bucketTokenSizes is in ascending order. With sizes 10, 20 and 40, a count of 15 or 20 gives 20,
// and 41 throws.
std::int64_t StyleTTS2ModelStore::resolveBucket(std::int64_t tokenCount) {
    for (std::int64_t bucket : StyleTTS2Constants::bucketTokenSizes) {
        if (bucket >= tokenCount) {
            return bucket;
        }
    }
    throw StyleTTS2Error::noBucketAvailable(tokenCount);
}

StyleTTS2ModelStore::ModelPointer StyleTTS2ModelStore::bucketModel(BucketStage stage,
                                                                   std::int64_t forTokenCount) {
    const bool isBert = stage == BucketStage::bert;
    // Counts up to and including the default size use the model that is already loaded, with no
    // bucket lookup or download. This path needs loadIfNeeded() to have succeeded.
    if (forTokenCount <= StyleTTS2Constants::defaultBertTokens) {
        return defaultModel(isBert ? &DefaultModels::bert : &DefaultModels::fusedDiffusionSampler);
    }
    const std::int64_t bucket = resolveBucket(forTokenCount);
    std::filesystem::path folder;
    {
        std::lock_guard lock(mutex_);
        // Each stage has its own cache, because the same bucket number stands for a different
        // model in each.
        const auto& cached = isBert ? bucketBertModels_ : bucketSamplerModels_;
        if (const auto found = cached.find(bucket); found != cached.end()) {
            return found->second;
        }
        if (!repoDirectory_) {
            throw StyleTTS2Error::notInitialized();
        }
        // Copied so that the path can be used after the lock is released for the download and the
        // load.
        folder = *repoDirectory_;
    }
    StyleTTS2ResourceDownloader::ensureBucket(bucket, folder);
    ModelPointer model = loadModelBundle(folder, bucketFileName(isBert, bucket), unitsFor(Units::all),
                                         logger_, styleTts2Failures);
    std::lock_guard lock(mutex_);
    auto& cached = isBert ? bucketBertModels_ : bucketSamplerModels_;
    // Two threads may load the same bucket at once. emplace() keeps the entry that is already
    // there, so both return the first one stored and the later model is dropped.
    return cached.emplace(bucket, std::move(model)).first->second;
}

StyleTTS2ModelStore::ModelPointer StyleTTS2ModelStore::bertModel(std::int64_t forTokenCount) {
    return bucketModel(BucketStage::bert, forTokenCount);
}

StyleTTS2ModelStore::ModelPointer StyleTTS2ModelStore::samplerModel(std::int64_t forTokenCount) {
    return bucketModel(BucketStage::sampler, forTokenCount);
}

std::filesystem::path StyleTTS2ModelStore::repoDir() const {
    std::lock_guard lock(mutex_);
    if (!repoDirectory_) {
        throw StyleTTS2Error::notInitialized();
    }
    return *repoDirectory_;
}

// Afterwards the stage accessors throw notInitialized until loadIfNeeded() has loaded the set
// again. repoDirectory_ is kept, so repoDir() still answers.
void StyleTTS2ModelStore::unload() {
    std::lock_guard lock(mutex_);
    models_.reset();
    bucketBertModels_.clear();
    bucketSamplerModels_.clear();
}

} // namespace sonqua
