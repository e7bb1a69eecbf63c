#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/ML/FeatureProvider.h"
#include "Platform/ML/Model.h"
#include "Platform/Media/AudioPCMBuffer.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Audio/VadConfig.h"
#include "Sonqua/Audio/VadResult.h"
#include "Sonqua/Audio/VadSegment.h"
#include "Sonqua/Audio/VadSegmentationConfig.h"
#include "Sonqua/Audio/VadState.h"
#include "Sonqua/Audio/VadStream.h"
#include "Sonqua/Audio/VadWindow.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/ML/ANEMemoryOptimizer.h"

namespace sonqua {

// Failures of the Silero voice-activity detector.
class VadError : public platform::Error {
public:
    enum class Case { modelProcessingFailed, notInitialized, modelLoadingFailed };

    // "Model processing failed: " + detail.
    static VadError modelProcessingFailed(std::string detail);
    // "VAD system not initialized".
    static VadError notInitialized();
    // "Failed to load VAD model".
    static VadError modelLoadingFailed();

    Case errorCase() const { return case_; }
    // The text modelProcessingFailed carries; empty for the other cases.
    const std::string& detail() const { return detail_; }
    std::string errorDescription() const { return what(); }

private:
    VadError(Case errorCase, const std::string& description, std::string detail = {})
        : Error(description), case_(errorCase), detail_(std::move(detail)) {}

    Case case_;
    std::string detail_;
};

// The Silero voice-activity detector: one speech probability per 256 ms window (4096 samples of
// 16 kHz mono audio), the recurrent state and 64 samples of left context carried from window to
// window in the caller's values, so that one manager serves several streams. Its operations run one
// at a time: the pooled model inputs never serve two predictions. Failures are VadError unless said
// otherwise.
class VadManager {
public:
    static constexpr std::size_t chunkSize = VadWindow::chunkSize;
    static constexpr int sampleRate = VadWindow::sampleRate;
    using LoadedModels = std::map<std::string, std::shared_ptr<platform::Model>>;

    // Loads the model through the model hub from Application Support/Sonqua/Models, downloading
    // it when missing; the hub's errors pass through.
    explicit VadManager(VadConfig config = VadConfig::defaultConfig(),
                        const DownloadProgressHandler& progressHandler = {},
                        const DownloadContext& context = {});
    // The same from `modelDirectory`/Models.
    VadManager(VadConfig config, const std::filesystem::path& modelDirectory,
               const DownloadProgressHandler& progressHandler = {}, const DownloadContext& context = {});
    // Takes a loaded model.
    VadManager(VadConfig config, std::shared_ptr<platform::Model> vadModel);
    // Never loads a model, whatever the flag: every window then fails with notInitialized.
    VadManager(bool skipModelLoading, VadConfig config);
    VadManager(const VadManager&) = delete;
    VadManager& operator=(const VadManager&) = delete;

    bool isAvailable() const { return vadModel_ != nullptr; }
    const VadConfig& currentConfig() const { return config_; }

    // One window: the chunk fitted to 4096 samples (cut, or extended with copies of its last sample,
    // zeros for an empty one) after the state's context; no state means VadState::initial().
    VadResult processChunk(std::span<const float> chunk, std::optional<VadState> inputState = std::nullopt);
    // One result per window of 4096 samples, in order, the state carried; nothing for an empty signal.
    std::vector<VadResult> processAudioSamples(std::span<const float> samples);
    // The file as 16 kHz mono, then processAudioSamples; the converter's errors pass through.
    std::vector<VadResult> process(const std::filesystem::path& audioFile);
    std::vector<VadResult> process(const platform::AudioPCMBuffer& buffer);
    // Samples already at 16 kHz mono.
    std::vector<VadResult> process(std::span<const float> samples);

    // Batch segmentation of a whole signal.
    std::vector<VadSegment> segmentSpeech(std::span<const float> samples,
                                          const VadSegmentationConfig& config);
    // Batch segmentation of results already computed for a signal of `totalSamples`; never fails.
    std::vector<VadSegment> segmentSpeech(const std::vector<VadResult>& results, std::int64_t totalSamples,
                                          const VadSegmentationConfig& config) const;
    // The samples of each segment of segmentSpeech.
    std::vector<std::vector<float>> segmentSpeechAudio(std::span<const float> samples,
                                                       const VadSegmentationConfig& config);

    static VadStreamState makeStreamState() { return VadStreamState::initial(); }
    // One window of a stream: its probability, the state to keep and at most one speech event; on
    // an error the caller's state stays as it was. `timeResolution` is the event time's decimals.
    VadStreamResult processStreamingChunk(std::span<const float> chunk, const VadStreamState& state,
                                          const VadSegmentationConfig& config, bool returnSeconds,
                                          int timeResolution);

    // The loaded Silero model out of what the hub loaded; logs and throws modelLoadingFailed when it
    // is not there.
    static std::shared_ptr<platform::Model> unifiedModel(const LoadedModels& loaded, const AppLogger& logger);
    // The first output named exactly like one of `names` (in their order), else the first output
    // (in the provider's order) whose lower-case name contains one of them; multi-arrays only.
    static std::shared_ptr<platform::MultiArray> featureValue(const platform::FeatureProvider& outputs,
                                                              const std::vector<std::string>& names);

private:
    struct Prediction {
        float probability = 0;
        std::vector<float> hiddenState;
        std::vector<float> cellState;
    };

    void loadUnifiedModel(const std::filesystem::path& baseDirectory,
                          const DownloadProgressHandler& progressHandler, const DownloadContext& context);
    static std::filesystem::path getDefaultBaseDirectory();
    // Callers hold operationLock_.
    VadResult processChunkLocked(std::span<const float> chunk, const VadState& state);
    std::vector<VadResult> processAudioSamplesLocked(std::span<const float> samples);
    Prediction processUnifiedModel(std::span<const float> window, const VadState& state,
                                   const platform::Model& model);
    Prediction runPrediction(std::span<const float> window, const VadState& state,
                             const platform::Model& model);

    AppLogger logger_;
    VadConfig config_;
    AudioConverter audioConverter_;
    ANEMemoryOptimizer memoryOptimizer_;
    std::shared_ptr<platform::Model> vadModel_;
    // Serializes the operations that run the model.
    std::mutex operationLock_;
};

} // namespace sonqua
