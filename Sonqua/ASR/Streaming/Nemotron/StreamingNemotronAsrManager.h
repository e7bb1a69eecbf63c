#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Streaming/Nemotron/NemotronChunkSize.h"
#include "Sonqua/ASR/Streaming/Nemotron/NemotronStreamingConfig.h"
#include "Sonqua/ASR/Streaming/NemotronMelExtractor.h"
#include "Sonqua/ASR/Streaming/StreamingAsrManager.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Shared/Tokenizer.h"

namespace sonqua {

// The English streaming recognizer of the cache-aware Nemotron 0.6B RNNT model: 16 kHz audio cut
// into chunks of config().chunkSamples(), each through the mel front end, one call of the encoder
// (which carries its attention and convolution caches) and a greedy search of up to ten symbols per
// encoder frame. The transcript grows through the partial callback. A failed chunk changes nothing
// and stays buffered. Public operations are thread-safe and run one at a time (one lock held through
// each); the callback runs inside them and must not call the manager.
class StreamingNemotronAsrManager : public StreamingAsrManager {
public:
    using TranscriptCallback = std::function<void(const std::string& transcript)>;

    // Loads nothing. Without a configuration the encoder runs on the CPU and Neural Engine with
    // low-precision GPU accumulation allowed; without a chunk size the 2240 ms set is downloaded.
    explicit StreamingNemotronAsrManager(
        std::optional<platform::ModelConfiguration> configuration = std::nullopt,
        std::optional<NemotronChunkSize> requestedChunkSize = std::nullopt);

    // "Nemotron 0.6B (2240ms)", from the loaded set's chunk length.
    std::string displayName() const override;
    std::optional<NemotronChunkSize> requestedChunkSize() const { return requestedChunkSize_; }
    NemotronStreamingConfig config() const;
    void setConfig(NemotronStreamingConfig config);
    platform::ModelConfiguration configuration() const;
    void setConfiguration(platform::ModelConfiguration configuration);

    // Reads "metadata.json" when the folder has it (else the geometry stays), loads the encoder, the
    // prediction and joint networks, the fused stage when the folder has it (else there is none), and
    // the vocabulary, then probes the encoder once. A failure passes on the file's, the runtime's or
    // the tokenizer's error; what loaded before it stays. An encoder that answers the probe with
    // zeros fails with ASRError.encoderInstantiationFailed.
    void loadModelsFrom(const std::filesystem::path& folder);
    // Downloads the chunk size's required files below `baseFolder` (default Application
    // Support/Sonqua/Models) when missing, then loads them, repairing a damaged cache once. A given
    // configuration replaces the manager's.
    void loadModels(const std::optional<std::filesystem::path>& baseFolder,
                    const std::optional<platform::ModelConfiguration>& configuration = std::nullopt,
                    const DownloadProgressHandler& progressHandler = nullptr);
    void loadModels() override;

    // Needs no model. Throws the converter's error; the buffer is unchanged then.
    void appendAudio(const platform::AudioPCMBuffer& buffer) override;
    // Appends and decodes every complete chunk; always returns the empty text.
    std::string process(const platform::AudioPCMBuffer& buffer);
    // Decodes every complete chunk. Throws ASRError.notInitialized before loading,
    // ASRError.processingFailed for a model output it cannot use, and the stages' errors; the failed
    // chunk stays at the front of the buffer.
    void processBufferedAudio() override;
    // Decodes every complete chunk, then the rest padded with zeros to a chunk, and returns the
    // transcript, emptying the token and timing lists (caches, decoder state and frame count stay).
    std::string finish() override;
    // finish() with the timings it handed out.
    std::pair<std::string, std::vector<TokenTiming>> finishWithTokenTimings();
    void reset() override;
    void cleanup() override;

    void setPartialCallback(TranscriptCallback callback);
    void setPartialTranscriptCallback(PartialTranscriptCallback callback) override;
    // Empty without a tokenizer.
    std::string getPartialTranscript() const override;
    std::vector<TokenTiming> getTokenTimings() const;
    std::vector<TokenTiming> lastFinishTokenTimings() const;
    // Chunks decoded since the last reset.
    std::int64_t processedChunks() const;
    bool usesFusedStage() const;

private:
    struct EncoderCaches {
        std::shared_ptr<platform::MultiArray> channel;
        std::shared_ptr<platform::MultiArray> time;
        std::shared_ptr<platform::MultiArray> len;
    };

    void loadModelsFromLocked(const std::filesystem::path& folder);
    bool encoderProducesNonZeroOutput() const;
    void resetStatesLocked();
    void resetLocked();
    void requireStages() const;
    void drainCompleteChunks();
    void processChunk(std::span<const float> samples);
    std::string transcriptLocked() const;

    mutable std::mutex mutex_;
    AppLogger logger_{"NemotronStreaming"};
    std::optional<NemotronMelExtractor> melExtractor_;
    std::shared_ptr<platform::Model> encoder_;
    std::shared_ptr<platform::Model> decoder_;
    std::shared_ptr<platform::Model> joint_;
    std::shared_ptr<platform::Model> decoderJoint_;
    AudioConverter audioConverter_;
    std::shared_ptr<const Tokenizer> tokenizer_;
    NemotronStreamingConfig config_;
    std::vector<float> audioBuffer_;
    std::vector<int> accumulatedTokenIds_;
    std::vector<TokenTiming> accumulatedTokenTimings_;
    std::int64_t absoluteFrameBase_ = 0;
    std::vector<TokenTiming> lastFinishTokenTimings_;
    EncoderCaches caches_;
    std::shared_ptr<platform::MultiArray> melCache_;
    std::shared_ptr<platform::MultiArray> hState_;
    std::shared_ptr<platform::MultiArray> cState_;
    std::int32_t lastToken_ = 1024;
    TranscriptCallback partialCallback_;
    const std::optional<NemotronChunkSize> requestedChunkSize_;
    std::int64_t processedChunks_ = 0;
    platform::ModelConfiguration configuration_;
};

} // namespace sonqua
