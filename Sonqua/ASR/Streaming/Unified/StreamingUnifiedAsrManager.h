#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/ASR/Streaming/StreamingAsrManager.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedConfig.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedModelSet.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedSegmentRescorer.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedStreamingWindower.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Shared/Recognition/WordTiming.h"
#include "Sonqua/Shared/UnifiedEncoderPrecision.h"
#include "Sonqua/Vocabulary/VocabularyRescorer.h"

namespace sonqua {

struct CtcModels;
struct CustomVocabularyContext;

// The streaming recognizer of the Parakeet Unified 0.6B set in one latency preset: each window of left
// context, new audio and look-ahead runs through the encoder once, and only the frames no earlier
// window decoded go through the greedy decoder, whose state runs on across windows. Public operations
// are thread-safe and run one at a time (one lock held through each); the callback runs inside them
// and must not call the manager.
class StreamingUnifiedAsrManager : public StreamingAsrManager {
public:
    // Loads nothing. Without a configuration the encoder runs on the CPU and Neural Engine with
    // low-precision GPU accumulation allowed.
    StreamingUnifiedAsrManager(std::optional<platform::ModelConfiguration> configuration,
                               UnifiedConfig config,
                               UnifiedEncoderPrecision encoderPrecision = UnifiedEncoderPrecision::int8);

    // "Parakeet Unified 0.6B (2080ms)".
    std::string displayName() const override;
    const UnifiedConfig& config() const { return config_; }
    UnifiedEncoderPrecision encoderPrecision() const { return encoderPrecision_; }
    platform::ModelConfiguration configuration() const;

    // Passes on the runtime's and the tokenizer's errors; what loaded before stays, not ready.
    void loadModelsFrom(const std::filesystem::path& folder);
    // Downloads the preset's encoder, the networks and the vocabulary below `baseFolder` (default
    // Application Support/Sonqua/Models) when missing, then loads them.
    void loadModels(const std::optional<std::filesystem::path>& baseFolder,
                    const std::optional<platform::ModelConfiguration>& configuration = std::nullopt,
                    const DownloadProgressHandler& progressHandler = nullptr);
    void loadModels() override;

    // From here on, finished stretches of about 15 s are rescored against `vocabulary`; the text
    // recognized before stays as it is and rescoring hears only audio appended from now on. Without
    // a configuration VocabularyBoostingSession::itnDefaultConfig() applies. A session that cannot be
    // made throws its error and changes nothing.
    void configureVocabularyBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                     const std::optional<VocabularyRescorerConfig>& config = std::nullopt);

    void appendAudio(const platform::AudioPCMBuffer& buffer) override;
    // Decodes every window the audio completes, then rescores a finished segment when one is due.
    // Throws ASRError.notInitialized before loading.
    void processBufferedAudio() override;
    // Decodes the rest, look-ahead included, rescores every pending word and returns the transcript;
    // later audio is not decoded until reset(). reset() keeps the vocabulary session.
    std::string finish() override;
    void reset() override;
    void cleanup() override;
    void setPartialTranscriptCallback(PartialTranscriptCallback callback) override;
    std::string getPartialTranscript() const override;
    // The timings not handed out yet; each is handed out once.
    std::vector<TokenTiming> consumeTokenTimings();
    std::vector<WordTiming> consumeWordTimings();

private:
    void requireStages() const;
    void processWindow(const UnifiedStreamingWindower::WindowPlan& plan);
    void trimSamples();
    void rescoreSegment(bool force);
    std::string currentTranscript() const;
    void resetLocked();

    mutable std::mutex mutex_;
    AppLogger logger_{"UnifiedStreaming"};
    UnifiedModelSet models_;
    AudioConverter audioConverter_;
    const UnifiedConfig config_;
    const UnifiedEncoderPrecision encoderPrecision_;
    std::vector<float> samples_;
    std::int64_t samplesGlobalStart_ = 0;
    UnifiedStreamingWindower windower_;
    std::string transcriptCache_;
    std::vector<TokenTiming> pendingTokenTimings_;
    UnifiedSegmentRescorer vocabulary_;
    PartialTranscriptCallback partialCallback_;
    platform::ModelConfiguration configuration_;
};

} // namespace sonqua
