#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/ML/ComputeUnits.h"
#include "Platform/ML/Model.h"
#include "Sonqua/Diarizer/LSEEND/LSEENDInput.h"
#include "Sonqua/Diarizer/LSEEND/LSEENDMetadata.h"
#include "Sonqua/Shared/Catalogue/ModelNames/LSEEND.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {

// A loaded LS-EEND model with its embedded configuration. Predictions are serialized by the object's
// lock, so one model may serve several front ends.
class LSEENDModel {
public:
    // Loads a compiled bundle and decodes its creator metadata "config". Throws the runtime's errors,
    // LSEENDError::initializationFailed without a "config" text, and nlohmann's errors for a
    // configuration that does not read.
    LSEENDModel(const std::filesystem::path& modelURL, platform::ComputeUnits computeUnits);

    // The variant's bundle for the step size from the models root (`cacheDirectory`, or the user's
    // Application Support/Sonqua/Models), downloading it from the hub when it is not there.
    // `progressHandler` is accepted for the callers' sake; no progress is reported.
    static std::shared_ptr<LSEENDModel>
    loadFromHuggingFace(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
                        const std::optional<std::filesystem::path>& cacheDirectory,
                        platform::ComputeUnits computeUnits,
                        const DownloadProgressHandler& progressHandler = {});

    const LSEENDMetadata& metadata() const { return metadata_; }
    const std::shared_ptr<platform::Model>& model() const { return model_; }

    // Runs one chunk; the new state lands in the input's state arrays. Returns the frames past the
    // input's warm-up, frame-major, maxSpeakers values each (empty when none is left; the model
    // still runs). Throws the runtime's errors and LSEENDError::inferenceFailed.
    std::vector<float> predict(LSEENDInput& input) const;

    // Rows warmupFrames … chunkSize − 1 of a [1, chunkSize, maxSpeakers] array, honouring its row
    // stride; its innermost stride must be 1 (LSEENDError::inferenceFailed otherwise).
    static std::vector<float> validFrames(const platform::MultiArray& probs, int chunkSize, int maxSpeakers,
                                          int warmupFrames);

private:
    void runModel(LSEENDInput& input) const;

    LSEENDMetadata metadata_;
    std::shared_ptr<platform::Model> model_;
    mutable std::mutex mutex_;
};

} // namespace sonqua
