/*
 * Locates the model files, loads them and hands them out as shared pointers. loadIfNeeded()
 * collects the folder, configuration and models in locals and commits them under the mutex, after
 * which the accessors return them or throw notInitialized. For the bucketed variant no estimator
 * is loaded up front; vectorEstimator() picks a bucket by latent length and fills a map on demand.
 * Slow work runs between two short locked sections, so state read in the first may have changed by
 * the second.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3ModelStore.h"

#include <chrono>
#include <exception>
#include <system_error>

#include <fmt/format.h>

#include "Platform/Foundation/File.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/ML/ModelBundleLoader.h"
#include "Sonqua/TTS/Supertonic/Supertonic3Error.h"
#include "Sonqua/TTS/Supertonic/Supertonic3ResourceDownloader.h"

namespace sonqua {

namespace names = ModelNames::Supertonic3;

namespace {

// Turns the shared bundle loader's two kinds of failure, a missing file and a file that does not
// load, into this engine's errors. Both handlers throw and so never return to the loader.
const ModelBundleFailures supertonic3Failures{
    [](const std::string& fileName) { throw Supertonic3Error::modelFileNotFoundError(fileName); },
    [](const std::string& fileName, const std::exception& underlying) {
        throw Supertonic3Error::corruptedModelError(fileName, Supertonic3Error::textualForm(underlying));
    }};

} // namespace

Supertonic3ModelStore::Supertonic3ModelStore(std::optional<std::filesystem::path> directory,
                                             platform::ComputeUnits computeUnits,
                                             Supertonic3VectorEstimator vectorEstimator)
    : logger_("Supertonic3ModelStore"), directory_(std::move(directory)), computeUnits_(computeUnits),
      veOption_(vectorEstimator) {}

// The quantization's raw text, which becomes part of the estimator's file name; empty when the
// variant has no quantization.
std::string Supertonic3ModelStore::precisionSuffix() const {
    const std::optional<Supertonic3Quantization> quantization = veOption_.quantization();
    return quantization ? std::string(quantization->rawValue()) : std::string();
}

void Supertonic3ModelStore::loadIfNeeded() {
    {
        std::lock_guard lock(mutex_);
        // The text encoder stands for the whole set: the commit below sets it together with the
        // others, and unload() clears it together with them.
        if (textEncoderModel_) {
            return;
        }
    }
    const std::filesystem::path folder =
        Supertonic3ResourceDownloader::ensureModels(directory_, veOption_.downloadVariant());
    // Stays empty when the file is absent or does not decode. The commit then leaves config_
    // alone, which on a first load means the defaults.
    std::optional<Supertonic3Config> decodedConfig;
    const std::filesystem::path configFile = folder / names::configFile;
    std::error_code existence;
    // With the error_code overload a failing existence test counts as an absent file and does not
    // throw.
    if (std::filesystem::exists(configFile, existence)) {
        try {
            decodedConfig =
                Supertonic3Config::fromJSON(platform::readFile(configFile, Supertonic3Config::maxFileBytes));
        } catch (const std::exception& error) {
            // The configuration is optional, so a bad one costs a warning and loading goes on,
            // while a model that fails to load ends the call.
            logger_.warning(std::string("Failed to decode tts.json (") + error.what() +
                            "); using compile-time defaults");
        }
    }
    logger_.info("Loading Supertonic-3 CoreML models from " + folder.string() + "\u2026");
    const auto started = std::chrono::steady_clock::now();

    // The models go into locals first. If a later one throws, those already loaded are released
    // and the members keep their old values.
    ModelPointer textEncoder = loadModelBundle(folder, std::string(names::textEncoderFile), computeUnits_,
                                               logger_, supertonic3Failures);
    ModelPointer durationPredictor = loadModelBundle(folder, std::string(names::durationPredictorFile),
                                                     computeUnits_, logger_, supertonic3Failures);
    ModelPointer vocoder =
        loadModelBundle(folder, std::string(names::vocoderFile), computeUnits_, logger_, supertonic3Failures);
    ModelPointer vectorEstimator;
    // The bucketed variant skips this block and commits a null estimator, since its model depends
    // on a latent length not known yet.
    if (veOption_.kind() != Supertonic3VectorEstimator::Kind::aneBucketed) {
        const bool dynamic = veOption_.kind() == Supertonic3VectorEstimator::Kind::dynamic;
        platform::ComputeUnits units = computeUnits_;
        // The dynamic estimator runs on CPU and GPU whatever wider choice was made, so "all"
        // becomes cpuAndGPU here; cpuOnly is respected. The remaining fixed variant takes the
        // caller's units unchanged.
        if (computeUnits_ != platform::ComputeUnits::cpuOnly && dynamic) {
            units = platform::ComputeUnits::cpuAndGPU;
        }
        const std::string file = dynamic ? names::vectorEstimatorFile(precisionSuffix(), std::nullopt)
                                         : names::vectorEstimatorFile();
        vectorEstimator = loadModelBundle(folder, file, units, logger_, supertonic3Failures);
    }
    {
        std::lock_guard lock(mutex_);
        // Folder, configuration and models change under one lock, so an accessor sees either the
        // state before the load or the complete one after it.
        repoDirectory_ = folder;
        if (decodedConfig) {
            config_ = *decodedConfig;
        }
        textEncoderModel_ = std::move(textEncoder);
        durationPredictorModel_ = std::move(durationPredictor);
        vocoderModel_ = std::move(vocoder);
        vectorEstimatorModel_ = std::move(vectorEstimator);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    logger_.info(fmt::format("Supertonic-3 models loaded in {:.2f}s", elapsed.count()));
}

// The returned pointer shares ownership, as in the two accessors below: a prediction that already
// holds its model keeps it alive through unload(), and only the next request throws.
Supertonic3ModelStore::ModelPointer Supertonic3ModelStore::textEncoder() const {
    std::lock_guard lock(mutex_);
    if (!textEncoderModel_) {
        throw Supertonic3Error::notInitializedError();
    }
    return textEncoderModel_;
}

Supertonic3ModelStore::ModelPointer Supertonic3ModelStore::durationPredictor() const {
    std::lock_guard lock(mutex_);
    if (!durationPredictorModel_) {
        throw Supertonic3Error::notInitializedError();
    }
    return durationPredictorModel_;
}

Supertonic3ModelStore::ModelPointer Supertonic3ModelStore::vocoder() const {
    std::lock_guard lock(mutex_);
    if (!vocoderModel_) {
        throw Supertonic3Error::notInitializedError();
    }
    return vocoderModel_;
}

Supertonic3ModelStore::VectorEstimatorChoice
Supertonic3ModelStore::vectorEstimator(std::int64_t latentLength) {
    // One model serves any length here, so the requested length comes back unchanged and the
    // caller has nothing to pad.
    if (veOption_.kind() != Supertonic3VectorEstimator::Kind::aneBucketed) {
        std::lock_guard lock(mutex_);
        if (!vectorEstimatorModel_) {
            throw Supertonic3Error::notInitializedError();
        }
        return {vectorEstimatorModel_, latentLength};
    }
    // Takes the first bucket that is large enough, which is the smallest only while aneBuckets is
    // in ascending order. A length of 130 gets 256, 512 gets 512, and 513 finds none; 0 marks that
    // case, so it can't be used as a bucket size.
    std::int64_t bucket = 0;
    for (int size : names::aneBuckets) {
        if (size >= latentLength) {
            bucket = size;
            break;
        }
    }
    if (bucket == 0) {
        throw Supertonic3Error::inferenceFailedError("vector_estimator",
                                                     "latent length " + std::to_string(latentLength) +
                                                         " exceeds largest ANE bucket 512; use a dynamic "
                                                         "VectorEstimator");
    }
    std::filesystem::path folder;
    {
        // A bucket loaded before is returned at once. Otherwise the folder is copied, so that the
        // load below can run without the lock.
        std::lock_guard lock(mutex_);
        if (const auto found = bucketModels_.find(bucket); found != bucketModels_.end()) {
            return {found->second, bucket};
        }
        if (!repoDirectory_) {
            throw Supertonic3Error::notInitializedError();
        }
        folder = *repoDirectory_;
    }
    // Bucket models go to the CPU and Neural Engine even if the caller asked for another
    // combination; only cpuOnly overrides this.
    const platform::ComputeUnits units = computeUnits_ == platform::ComputeUnits::cpuOnly
                                             ? platform::ComputeUnits::cpuOnly
                                             : platform::ComputeUnits::cpuAndNeuralEngine;
    ModelPointer model =
        loadModelBundle(folder, names::vectorEstimatorFile(precisionSuffix(), static_cast<int>(bucket)),
                        units, logger_, supertonic3Failures);
    std::lock_guard lock(mutex_);
    // emplace() does not replace an existing entry. If another thread stored this bucket during
    // the load, its model is returned and the one loaded here is dropped, so all callers share one
    // instance.
    return {bucketModels_.emplace(bucket, std::move(model)).first->second, bucket};
}

std::filesystem::path Supertonic3ModelStore::repoDir() const {
    std::lock_guard lock(mutex_);
    if (!repoDirectory_) {
        throw Supertonic3Error::notInitializedError();
    }
    return *repoDirectory_;
}

std::filesystem::path Supertonic3ModelStore::unicodeIndexerURL() const {
    return repoDir() / names::unicodeIndexerFile;
}

// Clearing the text encoder also makes the next loadIfNeeded() run in full. Models handed out
// earlier live on until their holders let go.
void Supertonic3ModelStore::unload() {
    std::lock_guard lock(mutex_);
    textEncoderModel_.reset();
    durationPredictorModel_.reset();
    vectorEstimatorModel_.reset();
    bucketModels_.clear();
    vocoderModel_.reset();
}

// Returns a copy, so the caller's values don't change under a later load. Before the first load it
// holds the defaults.
Supertonic3Config Supertonic3ModelStore::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

} // namespace sonqua
