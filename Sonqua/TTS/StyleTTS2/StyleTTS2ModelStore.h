#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/ML/ComputeUnits.h"
#include "Platform/ML/Model.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// The StyleTTS2 engine's models: the eight default stages, loaded together by loadIfNeeded(), and the
// BERT and sampler models of the 64, 128 and 256-token buckets, fetched and loaded on first need. Calls
// block and are thread-safe; the lock is never held while downloading or loading, so two overlapping
// first requests may both load (the first to finish is kept).
class StyleTTS2ModelStore {
public:
    using ModelPointer = std::shared_ptr<platform::Model>;

    // `directory` is the cache root (absent: the default one).
    StyleTTS2ModelStore(std::optional<std::filesystem::path> directory, platform::ComputeUnits computeUnits);

    // Downloads the default bundles when missing and loads all eight, then keeps them together: a load
    // that fails part-way keeps nothing, so the next call loads again. Returns at once when loaded.
    // Throws StyleTTS2Error modelFileNotFound or corruptedModel naming the bundle, and the downloader's
    // errors.
    void loadIfNeeded();

    // The loaded default models; StyleTTS2Error notInitialized when absent.
    ModelPointer textEncoder() const;
    ModelPointer bert() const;
    ModelPointer refEncoder() const;
    ModelPointer fusedDiffusionSampler() const;
    ModelPointer durationPredictor() const;
    ModelPointer fusedF0nHarSource() const;
    ModelPointer decoderPre() const;
    ModelPointer decoderUpsample() const;

    // The default model for up to 57 tokens, else the bucket's, fetched and loaded on its first request.
    // Throws noBucketAvailable above 256 tokens, notInitialized without models or folder, and the
    // loading and download errors.
    ModelPointer bertModel(std::int64_t forTokenCount);
    ModelPointer samplerModel(std::int64_t forTokenCount);

    // The smallest bucket of at least `tokenCount` tokens (no 57-token rule: 10 gives 64); throws
    // noBucketAvailable above 256.
    static std::int64_t resolveBucket(std::int64_t tokenCount);

    std::filesystem::path repoDir() const;
    // Drops every model; the folder stays known, so buckets can still be loaded from it.
    void unload();

private:
    struct DefaultModels {
        ModelPointer textEncoder;
        ModelPointer bert;
        ModelPointer refEncoder;
        ModelPointer fusedDiffusionSampler;
        ModelPointer durationPredictor;
        ModelPointer fusedF0nHarSource;
        ModelPointer decoderPre;
        ModelPointer decoderUpsample;
    };
    enum class BucketStage { bert, sampler };

    // The stage's units, or CPU only when the store was made for the CPU only.
    platform::ComputeUnits unitsFor(platform::ComputeUnits stageUnits) const;
    ModelPointer defaultModel(ModelPointer DefaultModels::*field) const;
    ModelPointer bucketModel(BucketStage stage, std::int64_t forTokenCount);

    AppLogger logger_;
    const std::optional<std::filesystem::path> directory_;
    const platform::ComputeUnits computeUnits_;

    mutable std::mutex mutex_;
    std::optional<DefaultModels> models_;
    std::map<std::int64_t, ModelPointer> bucketBertModels_;
    std::map<std::int64_t, ModelPointer> bucketSamplerModels_;
    std::optional<std::filesystem::path> repoDirectory_;
};

} // namespace sonqua
