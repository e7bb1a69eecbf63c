#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/ASR/LongAudio/DecodedToken.h"
#include "Sonqua/ASR/Streaming/StreamingAsrManager.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedBatchLayout.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedConfig.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedModelSet.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Shared/Recognition/Vocabulary.h"
#include "Sonqua/Shared/UnifiedEncoderPrecision.h"
#include "Sonqua/Vocabulary/VocabularyRescorer.h"

namespace sonqua {

struct CtcModels;
struct CustomVocabularyContext;
class VocabularyBoostingSession;

// The Parakeet Unified 0.6B set used offline: a recording is cut into 15 s windows that overlap by
// 2 s, each is encoded in one piece and decoded from a fresh decoder state, and neighbouring windows
// are merged at their seams. As a streaming recognizer it buffers what is appended and transcribes it
// all on finish(). Public operations are thread-safe and run one at a time; the callback runs inside
// finish() and must not call the manager.
class UnifiedAsrManager : public StreamingAsrManager {
public:
    struct TranscriptionWithTimings {
        std::string text;
        std::vector<TokenTiming> tokenTimings;

        friend bool operator==(const TranscriptionWithTimings&, const TranscriptionWithTimings&) = default;
    };

    // Loads nothing. Without a configuration the encoder runs on the CPU and Neural Engine with
    // low-precision GPU accumulation allowed.
    UnifiedAsrManager(std::optional<platform::ModelConfiguration> configuration, UnifiedConfig config,
                      UnifiedEncoderPrecision encoderPrecision = UnifiedEncoderPrecision::int8);

    std::string displayName() const override;
    const UnifiedConfig& config() const { return config_; }
    UnifiedEncoderPrecision encoderPrecision() const { return encoderPrecision_; }
    const UnifiedBatchLayout& layout() const { return layout_; }
    platform::ModelConfiguration configuration() const;

    // Passes on the runtime's and the tokenizer's errors; what loaded before stays, not ready.
    void loadModelsFrom(const std::filesystem::path& folder);
    // Downloads the offline encoder, the networks and the vocabulary below `baseFolder` (default
    // Application Support/Sonqua/Models) when missing, then loads them.
    void loadModels(const std::optional<std::filesystem::path>& baseFolder,
                    const std::optional<platform::ModelConfiguration>& configuration = std::nullopt,
                    const DownloadProgressHandler& progressHandler = nullptr);
    void loadModels() override;

    // From here on every transcript is rescored against `vocabulary`. Without a configuration
    // VocabularyBoostingSession::itnDefaultConfig() applies. A session that cannot be made throws its
    // error and the previous one stays.
    void configureVocabularyBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                     const std::optional<VocabularyRescorerConfig>& config = std::nullopt);

    // 16 kHz mono samples. Throws ASRError.notInitialized before loading, and the models' errors.
    std::string transcribe(const std::vector<float>& samples);
    // Converted to 16 kHz mono first.
    std::string transcribe(const platform::AudioPCMBuffer& buffer);
    // The text rescored as transcribe() gives it; the timings those of the tokens as recognized.
    TranscriptionWithTimings transcribeWithTimings(const std::vector<float>& samples);

    // One timing per token in `vocabulary`, each ending where the next starts at the latest (but not
    // before its own start); the last ends by `clipDuration` seconds when given.
    static std::vector<TokenTiming> tokenTimings(const std::vector<DecodedToken>& tokens,
                                                 double secondsPerFrame, const Vocabulary& vocabulary,
                                                 std::optional<double> clipDuration);

    void appendAudio(const platform::AudioPCMBuffer& buffer) override;
    // Nothing: the audio is transcribed on finish().
    void processBufferedAudio() override;
    // Transcribes everything appended; on failure the appended audio and the last transcript stay.
    std::string finish() override;
    void reset() override;
    void cleanup() override;
    void setPartialTranscriptCallback(PartialTranscriptCallback callback) override;
    // The text of the last finish().
    std::string getPartialTranscript() const override;

private:
    std::vector<DecodedToken> decodedTokens(const std::vector<float>& samples, const Vocabulary& vocabulary);
    std::vector<DecodedToken> transcribeWindow(const std::vector<float>& samples, std::int64_t chunkStart,
                                               std::int64_t chunkEnd);
    std::string transcribeLocked(const std::vector<float>& samples);
    std::vector<TokenTiming> clipTimings(const std::vector<DecodedToken>& tokens,
                                         const Vocabulary& vocabulary, std::size_t sampleCount) const;
    std::string rescoreIfConfigured(const std::string& text, const std::vector<TokenTiming>& timings,
                                    const std::vector<float>& samples) const;
    void resetLocked();

    mutable std::mutex mutex_;
    AppLogger logger_{"UnifiedOffline"};
    UnifiedModelSet models_;
    AudioConverter audioConverter_;
    const UnifiedConfig config_;
    const UnifiedEncoderPrecision encoderPrecision_;
    const UnifiedBatchLayout layout_;
    std::vector<float> bufferedSamples_;
    std::string lastTranscript_;
    PartialTranscriptCallback partialCallback_;
    std::shared_ptr<const VocabularyBoostingSession> vocabularyBoosting_;
    platform::ModelConfiguration configuration_;
};

} // namespace sonqua
