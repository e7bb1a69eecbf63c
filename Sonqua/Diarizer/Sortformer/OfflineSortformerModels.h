#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Platform/ML/ComputeUnits.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/Diarizer/Sortformer/OfflineSortformerConfig.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/ML/ANEMemoryOptimizer.h"

namespace sonqua {

// The offline Sortformer model with its two input arrays: one window of mel features, band-major
// ([1, melFeatures, windowMelFrames]), and the window's valid mel frames. Copies share the model and
// the arrays: one window at a time per loaded model.
class OfflineSortformerModels {
public:
    // Loads a compiled bundle, or compiles any other model path first. Errors pass unchanged.
    static OfflineSortformerModels load(const OfflineSortformerConfig& config,
                                        const std::filesystem::path& modelPath,
                                        platform::ComputeUnits computeUnits);
    // The precision's offline bundle from the Sortformer repository under `cacheDirectory` (by default
    // the models root), downloaded when missing. Download and load errors pass unchanged.
    static OfflineSortformerModels loadFromHuggingFace(
        const OfflineSortformerConfig& config, const std::optional<std::filesystem::path>& cacheDirectory,
        platform::ComputeUnits computeUnits, const DownloadProgressHandler& progressHandler = {},
        const DownloadContext& context = {});

    // Allocates the two arrays; throws DiarizerError::memoryAllocationFailed.
    OfflineSortformerModels(const OfflineSortformerConfig& config, std::shared_ptr<platform::Model> main,
                            double compilationDuration);

    const std::shared_ptr<platform::Model>& mainModel() const { return mainModel_; }
    double compilationDuration() const { return compilationDuration_; }
    const OfflineSortformerConfig& config() const { return config_; }
    const std::shared_ptr<platform::MultiArray>& melArray() const { return melArray_; }
    const std::shared_ptr<platform::MultiArray>& melLengthArray() const { return melLengthArray_; }

    // One window: `melTimeMajor` holds melFeatures values per mel frame, of which the first
    // min(window, validMelFrames) are used (the rest of the window is zero). Returns every scalar of
    // "speaker_preds". Throws SortformerError::inferenceFailed for a missing output or too few mel
    // values; prediction errors unchanged.
    std::vector<float> runOffline(std::span<const float> melTimeMajor, std::int64_t validMelFrames) const;

private:
    std::shared_ptr<platform::Model> mainModel_;
    double compilationDuration_ = 0;
    OfflineSortformerConfig config_;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
    std::shared_ptr<platform::MultiArray> melArray_;
    std::shared_ptr<platform::MultiArray> melLengthArray_;
};

} // namespace sonqua
