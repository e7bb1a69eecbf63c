#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/PredictionOptions.h"
#include "Sonqua/ASR/Decoding/ASRConfig.h"
#include "Sonqua/ASR/Decoding/TdtDecodingOptions.h"
#include "Sonqua/ASR/Decoding/TdtHypothesis.h"
#include "Sonqua/ASR/Manager/InferenceLengthPolicy.h"
#include "Sonqua/ASR/Models/AsrModels.h"
#include "Sonqua/Shared/ASRConstants.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Shared/Recognition/Vocabulary.h"
#include "Sonqua/Shared/Runtime/ProgressEmitter.h"

namespace sonqua {

// The offline recognizer's front door: holds one loaded Parakeet TDT model set and runs encoder
// passes with greedy TDT decoding over it. Thread-safe: the fields are guarded by one lock that
// no model run holds, so operations of several callers may interleave while models predict.
class AsrManager {
public:
    // One pass's decoding and the encoder's valid frame count.
    struct InferenceResult {
        TdtHypothesis hypothesis;
        std::int64_t encoderSequenceLength = 0;
    };
    struct FrameAlignedAudio {
        std::vector<float> samples;
        std::int64_t frameAlignedLength = 0;
    };

    // Installs `models` like loadModels (without its log lines), prewarms the shared array cache
    // with the window, length and decoder-state shapes and opens a progress session.
    explicit AsrManager(ASRConfig config = ASRConfig::defaultConfig(),
                        std::optional<AsrModels> models = std::nullopt);
    AsrManager(const AsrManager&) = delete;
    AsrManager& operator=(const AsrManager&) = delete;

    const ASRConfig& config() const { return config_; }
    std::shared_ptr<platform::Model> preprocessorModel() const;
    std::shared_ptr<platform::Model> encoderModel() const;
    std::shared_ptr<platform::Model> decoderModel() const;
    std::shared_ptr<platform::Model> jointModel() const;
    std::optional<AsrModels> asrModels() const;
    // The loaded version's decoder layers; 2 when nothing is loaded.
    int decoderLayerCount() const;
    std::optional<AsrModelVersion> modelVersion() const;
    std::int64_t parallelChunkConcurrency() const;
    // The configuration's override, else false for the v3 family and true otherwise.
    bool melChunkContext() const;
    bool dualDecodeArbitration() const { return config_.dualDecodeArbitration; }
    bool seamGapRepair() const { return config_.seamGapRepair; }
    double seamGapRepairMinGapSeconds() const { return config_.seamGapRepairMinGapSeconds; }
    Vocabulary vocabulary() const;
    std::unordered_set<int> punctuationTokenIds() const;
    // Used for every preprocessor and encoder prediction of this manager.
    const platform::PredictionOptions& predictionOptions() const { return predictionOptions_; }
    ProgressEmitter& progressEmitter() { return progressEmitter_; }

    // Preprocessor, decoder and joint present, and the encoder too unless the set is fused.
    bool isAvailable() const;
    // Whether a pass is zero-padded to the window: the preprocessor takes a fixed number of samples (the
    // Core ML bundles' 240000, and the 15 s window while nothing is loaded). A preprocessor whose time
    // axis is dynamic (the ONNX exports') takes each pass at its own length.
    bool padsToWindow() const;
    // The long-audio window: the preprocessor's fixed length when it pads, else the configuration's
    // dynamicWindowSamples.
    std::int64_t windowSamples() const;
    // The longest recording taken in one pass: the preprocessor's fixed length when it pads, else the
    // configuration's dynamicSinglePassSamples. Longer audio goes to the long-audio driver in windows.
    std::int64_t singlePassSamples() const;
    void loadModels(const AsrModels& models);
    // A manager sharing this one's configuration and loaded models; null when nothing is loaded.
    std::unique_ptr<AsrManager> makeWorkerClone() const;
    // The progress session's stream, opening a session when none is open.
    std::shared_ptr<ProgressEmitter::Stream> transcriptionProgressStream();
    // Empties the shared array cache; the models stay.
    void reset();
    // Drops the models (the vocabulary stays) and empties the shared array cache.
    void cleanup();

    // The preprocessor's inputs: "audio_signal" [1, n] from the shared array cache (the caller
    // returns it) and "audio_length" [1] holding `actualLength`, or n when absent.
    platform::DictionaryFeatureProvider
    preparePreprocessorInput(std::span<const float> samples, std::optional<std::int64_t> actualLength) const;
    static std::shared_ptr<platform::MultiArray> createScalarArray(std::int64_t value,
                                                                   std::vector<std::size_t> shape,
                                                                   platform::MultiArrayDataType dataType);
    // A later pair with the same name replaces an earlier one.
    static platform::DictionaryFeatureProvider createFeatureProvider(
        const std::vector<std::pair<std::string, std::shared_ptr<platform::MultiArray>>>& features);

    // The pieces of the known ids joined, marks as spaces, trimmed of spaces and tabs.
    std::string convertTokensToText(std::span<const int> tokens) const;

    // One encoder pass over `samples` (a window, zero-padded to windowSamples() when the manager pads, of
    // which `originalLength` are real audio) and its decoding, updating `decoderState`. A pass over
    // speech of the v3 family that decodes nothing is retried with the other length policies on
    // snapshots of the state; the first credible retry wins. Throws ASRError, platform::CancellationError
    // or the models' errors.
    InferenceResult executeMLInferenceWithTimings(std::span<const float> samples,
                                                  std::optional<std::int64_t> originalLength,
                                                  std::optional<std::int64_t> actualAudioFrames,
                                                  TdtDecoderState& decoderState,
                                                  const TdtDecodingOptions& options = {},
                                                  std::stop_token stopToken = {}) const;
    // Decodes one encoder output with the decoder the loaded version calls for.
    TdtHypothesis tdtDecodeWithTimings(const std::shared_ptr<platform::MultiArray>& encoderOutput,
                                       std::int64_t encoderSequenceLength, std::int64_t actualAudioFrames,
                                       TdtDecoderState& decoderState, const TdtDecodingOptions& options = {},
                                       std::stop_token stopToken = {}) const;

    // The named output; ASRError.processingFailed with `errorMessage` when it is missing.
    static std::shared_ptr<platform::MultiArray>
    extractFeatureValue(const platform::FeatureProvider& provider, const std::string& key,
                        const std::string& errorMessage);
    // The input with "mel_length" declaring every frame of its rank-3 "mel"; unchanged otherwise.
    static platform::DictionaryFeatureProvider
    declaringFullMelLength(const platform::DictionaryFeatureProvider& input);
    // Pads to whole frames when allowed and the padded length stays within one 15 s window.
    static FrameAlignedAudio frameAlignedAudio(std::vector<float> samples, bool allowAlignment);
    // The audio of one pass as its preprocessor takes it: aligned to whole frames (when allowed) and
    // zero-padded to the window when the manager pads; as it is otherwise, so that the encoder gets the
    // utterance's own frames and nothing more.
    FrameAlignedAudio passAudio(std::vector<float> samples, bool allowAlignment) const;
    // At least 2 s of audio whose level reaches the floor of speech.
    static bool shouldRecoverEmptyDecode(std::span<const float> samples, std::int64_t actualLength);
    // At least 2 tokens with a mean confidence of at least 0.7.
    static bool recoveryIsCredible(const TdtHypothesis& hypothesis);

    // The mean token confidence within [0.1, 1]; 0.1 for an empty text, 0.5 (with a warning)
    // when the confidences do not match the tokens.
    float calculateConfidence(std::size_t tokenCount, bool isEmpty,
                              std::span<const float> tokenConfidences) const;
    // Per-token timings in seconds, sorted by frame; each token starts TDT_EMISSION_DELAY_FRAMES
    // (default 1) frames before its frame.
    std::vector<TokenTiming> createTokenTimings(std::span<const int> tokenIds,
                                                std::span<const std::int64_t> timestamps,
                                                std::span<const float> confidences,
                                                std::span<const std::int64_t> tokenDurations) const;
    // Every word-boundary mark as one space; nothing trimmed.
    static std::string normalizedTimingToken(std::string_view piece);

private:
    // What one pass needs of the manager, taken under the lock.
    struct Loaded {
        std::optional<AsrModelVersion> version;
        std::shared_ptr<platform::Model> preprocessor;
        std::shared_ptr<platform::Model> encoder;
        std::shared_ptr<platform::Model> decoder;
        std::shared_ptr<platform::Model> joint;
        std::shared_ptr<const Vocabulary> vocabulary;
        std::shared_ptr<const std::unordered_set<int>> punctuationTokenIds;
        bool padsToWindow = false;
    };

    void install(const AsrModels& models);
    Loaded loaded() const;
    InferenceResult runInference(const Loaded& loaded, std::span<const float> samples,
                                 std::optional<std::int64_t> originalLength,
                                 std::optional<std::int64_t> actualAudioFrames,
                                 InferenceLengthPolicy lengthPolicy, TdtDecoderState& decoderState,
                                 const TdtDecodingOptions& options, const std::stop_token& stopToken) const;
    TdtHypothesis decode(const Loaded& loaded, const std::shared_ptr<platform::MultiArray>& encoderOutput,
                         std::int64_t encoderSequenceLength, std::int64_t actualAudioFrames,
                         TdtDecoderState& decoderState, const TdtDecodingOptions& options,
                         const std::stop_token& stopToken) const;
    // preparePreprocessorInput's features over a fresh dense buffer of the samples' own length.
    static platform::DictionaryFeatureProvider ownPreprocessorInput(std::span<const float> samples,
                                                                    std::optional<std::int64_t> actualLength);
    // The samples copied into `audio` ([1, n]) with their length.
    static platform::DictionaryFeatureProvider
    preprocessorFeatures(std::shared_ptr<platform::MultiArray> audio, std::span<const float> samples,
                         std::optional<std::int64_t> actualLength);
    static platform::DictionaryFeatureProvider
    prepareEncoderInput(const platform::Model& encoder,
                        const platform::DictionaryFeatureProvider& preprocessorOutput,
                        const platform::DictionaryFeatureProvider& originalInput);

    AppLogger logger_;
    const ASRConfig config_;
    ProgressEmitter progressEmitter_;
    const platform::PredictionOptions predictionOptions_;

    mutable std::mutex mutex_;
    std::shared_ptr<platform::Model> preprocessorModel_;
    std::shared_ptr<platform::Model> encoderModel_;
    std::shared_ptr<platform::Model> decoderModel_;
    std::shared_ptr<platform::Model> jointModel_;
    std::optional<AsrModels> asrModels_;
    std::shared_ptr<const Vocabulary> vocabulary_;
    std::shared_ptr<const std::unordered_set<int>> punctuationTokenIds_;
    // The preprocessor's fixed input length (the 15 s window while nothing is loaded); none when its
    // time axis is dynamic.
    std::optional<std::int64_t> fixedWindowSamples_ = ASRConstants::maxModelSamples;
};

} // namespace sonqua
