#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/ML/ComputeUnits.h"
#include "Platform/ML/Model.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/TTS/Supertonic/Supertonic3Config.h"
#include "Sonqua/TTS/Supertonic/Supertonic3VectorEstimator.h"

namespace sonqua {

// The four Supertonic-3 models: the text encoder, duration predictor and vocoder, and the vector
// estimator of the chosen variant (one model, or for the Neural-Engine variant one per latent-length
// bucket of 128, 256 and 512 frames, each loaded the first time it is needed and kept). loadIfNeeded()
// makes sure the files are there, reads "tts.json" when it decodes and loads the models, committing them
// together once all have loaded. Calls block and are thread-safe; the lock is never held while
// downloading or loading (two overlapping first requests for a bucket may both load; the first kept).
class Supertonic3ModelStore {
public:
    using ModelPointer = std::shared_ptr<platform::Model>;
    struct VectorEstimatorChoice {
        ModelPointer model;
        // The latent length the model works at: the request's, or its bucket.
        std::int64_t paddedLength = 0;
    };

    Supertonic3ModelStore(std::optional<std::filesystem::path> directory, platform::ComputeUnits computeUnits,
                          Supertonic3VectorEstimator vectorEstimator);

    // Returns at once when loaded. Throws the downloader's errors, Supertonic3Error modelFileNotFound
    // and corruptedModel naming the file; a failure leaves the store as it was.
    void loadIfNeeded();
    // Supertonic3Error notInitialized when absent.
    ModelPointer textEncoder() const;
    ModelPointer durationPredictor() const;
    ModelPointer vocoder() const;
    // The model for a latent length and the length it works at. Throws inferenceFailed
    // ("vector_estimator") past the largest bucket, notInitialized when the model or folder is absent,
    // and the load errors of a bucket.
    VectorEstimatorChoice vectorEstimator(std::int64_t latentLength);
    std::filesystem::path repoDir() const;
    // repoDir()'s "unicode_indexer.json".
    std::filesystem::path unicodeIndexerURL() const;
    // Drops the models; the folder and the configuration stay.
    void unload();

    Supertonic3Config config() const;
    platform::ComputeUnits computeUnits() const { return computeUnits_; }

private:
    std::string precisionSuffix() const;

    AppLogger logger_;
    const std::optional<std::filesystem::path> directory_;
    const platform::ComputeUnits computeUnits_;
    const Supertonic3VectorEstimator veOption_;

    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> repoDirectory_;
    ModelPointer textEncoderModel_;
    ModelPointer durationPredictorModel_;
    ModelPointer vocoderModel_;
    ModelPointer vectorEstimatorModel_;
    std::map<std::int64_t, ModelPointer> bucketModels_;
    Supertonic3Config config_ = Supertonic3Config::defaults();
};

} // namespace sonqua
