#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/PocketTtsModelPlacement.h"
#include "Sonqua/Shared/PocketTtsPrecision.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsAudioFrame.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsComputeUnits.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstants.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsLanguage.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSession.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceData.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsWholeTextSynthesis.h"

namespace sonqua {

class PocketTtsModelStore;

// The one way into the PocketTTS engine: one model store for one language, precision, placement and
// compute units, a default voice, and whole-text, streaming and incremental synthesis and voice cloning
// over it. Thread-safe; its mutex is never held while loading or synthesizing. Synthesis and sessions need
// initialize() first (else PocketTTSError modelNotFound "PocketTTS model not initialized"); cloning does
// not. cleanup() only clears that state: nothing is unloaded. An absent voice is the default voice, an
// absent seed a fresh random one.
class PocketTtsManager {
public:
    explicit PocketTtsManager(std::string defaultVoice = std::string(PocketTtsConstants::defaultVoice),
                              PocketTtsLanguage language = PocketTtsLanguage::english,
                              std::optional<std::filesystem::path> directory = std::nullopt,
                              PocketTtsPrecision precision = PocketTtsPrecision::fp16,
                              PocketTtsModelPlacement placement = PocketTtsModelPlacement::gpu,
                              PocketTtsComputeUnits computeUnits = {});

    PocketTtsLanguage language() const { return language_; }
    bool isAvailable() const;

    // Fetches the pack when missing and loads it; nothing more once loaded. The store's errors pass on.
    void initialize(std::stop_token stop = {});

    // WAV bytes of the whole text.
    std::vector<std::uint8_t>
    synthesize(std::string_view text, std::optional<std::string> voice = std::nullopt,
               float temperature = PocketTtsConstants::temperature, bool deEss = false,
               int maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk, std::stop_token stop = {});
    std::vector<std::uint8_t> synthesize(std::string_view text, const PocketTtsVoiceData& voiceData,
                                         float temperature = PocketTtsConstants::temperature,
                                         bool deEss = false,
                                         int maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk,
                                         std::stop_token stop = {});
    PocketTtsSynthesizer::SynthesisResult
    synthesizeDetailed(std::string_view text, std::optional<std::string> voice = std::nullopt,
                       float temperature = PocketTtsConstants::temperature, bool deEss = false,
                       int maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk,
                       std::stop_token stop = {});
    PocketTtsSynthesizer::AudioFrameStream
    synthesizeStreaming(std::string_view text, std::optional<std::string> voice = std::nullopt,
                        float temperature = PocketTtsConstants::temperature,
                        int maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk);
    PocketTtsSynthesizer::AudioFrameStream
    synthesizeStreaming(std::string_view text, const PocketTtsVoiceData& voiceData,
                        float temperature = PocketTtsConstants::temperature,
                        int maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk);
    std::shared_ptr<PocketTtsSession> makeSession(std::optional<std::string> voice = std::nullopt,
                                                  float temperature = PocketTtsConstants::temperature,
                                                  std::optional<std::uint64_t> seed = std::nullopt);
    std::shared_ptr<PocketTtsSession> makeSession(const PocketTtsVoiceData& voiceData,
                                                  float temperature = PocketTtsConstants::temperature,
                                                  std::optional<std::uint64_t> seed = std::nullopt);
    // Synthesizes, then replaces the file atomically: a failed synthesis or write leaves the old file whole.
    void synthesizeToFile(std::string_view text, const std::filesystem::path& output,
                          std::optional<std::string> voice = std::nullopt,
                          float temperature = PocketTtsConstants::temperature, bool deEss = false,
                          int maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk);

    // Not checked until a synthesis uses it.
    void setDefaultVoice(std::string voice);
    void cleanup();

    // Whether an encoder is on disk for the pack loaded; false before the first initialize().
    bool isVoiceCloningAvailable() const;
    PocketTtsVoiceData cloneVoice(const std::filesystem::path& recording);
    // 24 kHz mono samples.
    PocketTtsVoiceData cloneVoice(std::span<const float> samples);
    void saveClonedVoice(const PocketTtsVoiceData& voice, const std::filesystem::path& file) const;
    // The clone, saved; a failed save is thrown and the voice not returned.
    PocketTtsVoiceData cloneVoiceToFile(const std::filesystem::path& recording,
                                        const std::filesystem::path& file);
    PocketTtsVoiceData loadClonedVoice(const std::filesystem::path& file) const;

private:
    // Throws unless initialized; the voice name asked or the default one.
    std::string preamble(const std::optional<std::string>& voice) const;

    const AppLogger logger_;
    const std::shared_ptr<PocketTtsModelStore> modelStore_;
    const PocketTtsLanguage language_;
    mutable std::mutex mutex_;
    std::string defaultVoice_;
    bool isInitialized_ = false;
};

} // namespace sonqua
