#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Streaming/Eou/EouDebounce.h"
#include "Sonqua/ASR/Streaming/RnntDecoder.h"
#include "Sonqua/ASR/Streaming/StreamingAsrEouProvider.h"
#include "Sonqua/ASR/Streaming/StreamingAsrManager.h"
#include "Sonqua/ASR/Streaming/StreamingAsrRawTokenProvider.h"
#include "Sonqua/ASR/Streaming/StreamingAsrTokenTimestampProvider.h"
#include "Sonqua/ASR/Streaming/StreamingChunkSize.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Audio/AudioMelSpectrogram.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Tokenizer.h"

namespace sonqua {

// The streaming recognizer of the Parakeet end-of-utterance model: 16 kHz audio cut into overlapping
// windows of the chunk size, each through the mel front end, one call of the cache-aware streaming
// encoder and the RNNT step decoder. The transcript grows through the partial callback; an end of
// utterance is confirmed when the model's end-of-utterance token is followed by `eouDebounceMs` of
// audio without new tokens. A failed window changes nothing and stays buffered, so a retry decodes it
// on the same caches and decoder state. Public operations are thread-safe and run one at a time (one
// lock held through each); the callbacks run inside them and must not call the manager.
class StreamingEouAsrManager : public StreamingAsrManager,
                               public StreamingAsrTokenTimestampProvider,
                               public StreamingAsrRawTokenProvider,
                               public StreamingAsrEouProvider {
public:
    using TranscriptCallback = std::function<void(const std::string& transcript)>;

    static constexpr const char* fusedStageFile = "decoder_joint_decision_fused.mlmodelc";

    // Loads nothing.
    StreamingEouAsrManager(platform::ModelConfiguration configuration, StreamingChunkSize chunkSize,
                           std::int64_t eouDebounceMs = 1280, bool debugFeatures = false);

    // Application Support/Sonqua/Models/parakeet-eou-streaming; each chunk size's repository folder
    // ("parakeet-eou-streaming/160ms") lies below it.
    static std::filesystem::path defaultCacheDirectory();

    std::string displayName() const override;
    StreamingChunkSize chunkSize() const { return chunkSize_; }
    bool debugFeatures() const { return debugFeatures_; }
    platform::ModelConfiguration configuration() const;
    bool eouDetected() const;
    std::int64_t eouDebounceMs() const;
    void setEouDebounceMs(std::int64_t debounceMs);

    // Loads the three stages, the vocabulary and, when SONQ_EOU_FUSED is exactly "1" and the folder
    // has it, the fused stage; then zero caches and an empty buffer. A failure passes on the runtime's
    // or the tokenizer's error (both name the file); what loaded before it stays.
    void loadModelsFrom(const std::filesystem::path& folder);
    // Downloads the chunk size's four required files below `baseFolder` (default
    // defaultCacheDirectory()) when missing, then loads them, repairing a damaged cache once. A given
    // configuration replaces the manager's.
    void loadModels(const std::optional<std::filesystem::path>& baseFolder,
                    const std::optional<platform::ModelConfiguration>& configuration = std::nullopt,
                    const DownloadProgressHandler& progressHandler = nullptr);
    void loadModels() override;

    // Throws the converter's error; the buffer is unchanged then.
    void appendAudio(const platform::AudioPCMBuffer& buffer) override;
    // Appends and decodes every complete window; always returns the empty text (the transcript comes
    // through the callbacks, getPartialTranscript() and finish()).
    std::string process(const platform::AudioPCMBuffer& buffer);
    // Decodes every complete window, moving by the shift after each. Throws ASRError.notInitialized
    // before loading, ASRError.processingFailed for a model output it cannot use, and the stages'
    // errors; the failed window stays in the buffer.
    void processBufferedAudio() override;
    // Decodes every complete window, then the rest padded with zeros, and returns the transcript,
    // emptying the token, time, piece and end-of-utterance lists (caches, decoder state, counters and
    // the end-of-utterance state stay). Without a tokenizer returns the empty text.
    std::string finish() override;
    void reset() override;
    void cleanup() override;
    // Appends seconds × 16000 zeros (truncated); decodes nothing. Throws std::invalid_argument for a
    // negative, non-finite or unrepresentably long duration.
    void injectSilence(double seconds);
    // Writes {"mel_features": [...], "count": n} of the captured features. Throws the file's error.
    void saveDebugFeatures(const std::filesystem::path& file) const;

    void setEouCallback(TranscriptCallback callback);
    void setPartialCallback(TranscriptCallback callback);
    void setPartialTranscriptCallback(PartialTranscriptCallback callback) override;
    std::string getPartialTranscript() const override;
    std::vector<std::int64_t> getTokenTimestampsMs() const override;
    std::vector<std::string> getRawTokenStrings() const override;
    std::vector<std::int64_t> getEouTimestampsMs() const override;
    // Windows decoded since the last reset.
    std::int64_t processedChunks() const;
    bool usesFusedStage() const;

private:
    // The encoder's caches; a window's new ones are committed only once it has decoded.
    struct EncoderCaches {
        std::shared_ptr<platform::MultiArray> preCache;
        std::shared_ptr<platform::MultiArray> channel;
        std::shared_ptr<platform::MultiArray> time;
        std::shared_ptr<platform::MultiArray> channelLen;
    };

    void loadModelsFromLocked(const std::filesystem::path& folder);
    void resetStatesLocked();
    void resetLocked();
    void drainCompleteWindows();
    void processChunkAndDecode(std::span<const float> window);
    EncoderCaches updatedCaches(const platform::FeatureProvider& outputs) const;
    void recordTokens(const RnntDecoder::DecodeResult& decoded);
    std::string transcriptLocked() const;

    mutable std::mutex mutex_;
    AppLogger logger_{"StreamingEOU"};
    std::int64_t processedChunks_ = 0;
    std::shared_ptr<platform::Model> streamingEncoder_;
    std::shared_ptr<platform::Model> decoder_;
    std::shared_ptr<platform::Model> joint_;
    std::unique_ptr<RnntDecoder> rnntDecoder_;
    AudioConverter audioConverter_;
    std::shared_ptr<const Tokenizer> tokenizer_;
    AudioMelSpectrogram melProcessor_;
    const StreamingChunkSize chunkSize_;
    std::vector<float> audioBuffer_;
    std::vector<int> accumulatedTokenIds_;
    std::vector<std::int64_t> accumulatedTokenTimestampsMs_;
    std::vector<std::string> accumulatedRawTokenStrings_;
    std::vector<std::int64_t> accumulatedEouTimestampsMs_;
    EouDebounce debounce_;
    TranscriptCallback eouCallback_;
    TranscriptCallback partialCallback_;
    std::int64_t eouDebounceMs_;
    std::int64_t totalSamplesProcessed_ = 0;
    platform::ModelConfiguration configuration_;
    const bool debugFeatures_;
    std::vector<float> debugFeatureBuffer_;
    EncoderCaches caches_;
};

} // namespace sonqua
