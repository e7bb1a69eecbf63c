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
#include "Sonqua/Shared/MurrelVariant.h"

namespace sonqua {

// A Murrel variant's models: the encoder, loaded by loadIfNeeded(), and one waveform synthesizer per
// frame bucket, loaded on first need and kept. Calls block and are thread-safe; the lock is never held
// while downloading or loading (two overlapping first requests for a bucket may both load; the first to
// finish is kept).
class MurrelModelStore {
public:
    using ModelPointer = std::shared_ptr<platform::Model>;
    struct BucketModel {
        ModelPointer model;
        std::int64_t bucket = 0;
    };

    MurrelModelStore(MurrelVariant variant, std::optional<std::filesystem::path> directory,
                     platform::ComputeUnits computeUnits);

    // Ensures the files and loads the encoder; returns at once when loaded. Throws MurrelError
    // modelFileNotFound or corruptedModel naming the bundle, and the downloader's errors.
    void loadIfNeeded();
    // MurrelError notInitialized when not loaded.
    ModelPointer encoder() const;
    // The smallest bucket of at least `frames` frames (256 for none) and its model. Throws
    // durationOverflow above 2048 frames, before anything is loaded, and notInitialized without a folder.
    BucketModel synthesizer(std::int64_t forFrames);
    // Drops the models; the folder stays known.
    void unload();

    MurrelVariant variant() const { return variant_; }

private:
    ModelPointer loadModel(const std::filesystem::path& folder, const std::string& fileName) const;

    AppLogger logger_;
    const MurrelVariant variant_;
    const std::optional<std::filesystem::path> directory_;
    const platform::ComputeUnits computeUnits_;

    mutable std::mutex mutex_;
    ModelPointer encoderModel_;
    std::map<std::int64_t, ModelPointer> bucketModels_;
    std::optional<std::filesystem::path> repoDirectory_;
};

} // namespace sonqua
