/*
 * Puts one interface over the model store and the synthesizer functions. Synthesis calls and new
 * sessions first go through preamble, which checks the initialized flag and settles the voice
 * name; the work then runs on the shared store. Cloning and voice files bypass that check. The
 * mutex guards just the flag and the default voice, and the other members are const and set in the
 * constructor, so they are read without it.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsManager.h"

#include <utility>

#include "Platform/Foundation/AtomicFile.h"
#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsModelStore.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSessionCreation.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsStreamingSynthesis.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceCloner.h"

namespace sonqua {

namespace synthesizer = PocketTtsSynthesizer;

// The language is given to the store and also kept in language_, which later calls hand to the
// synthesizer beside that store. Both must name the same pack.
PocketTtsManager::PocketTtsManager(std::string defaultVoice, PocketTtsLanguage language,
                                   std::optional<std::filesystem::path> directory,
                                   PocketTtsPrecision precision, PocketTtsModelPlacement placement,
                                   PocketTtsComputeUnits computeUnits)
    : logger_("PocketTtsManager"), modelStore_(std::make_shared<PocketTtsModelStore>(
                                       language, std::move(directory), precision, placement, computeUnits)),
      language_(language), defaultVoice_(std::move(defaultVoice)) {}

bool PocketTtsManager::isAvailable() const {
    // The flag is a plain bool that initialize and cleanup may write from other threads, so even
    // this read needs the lock.
    const std::scoped_lock lock(mutex_);
    return isInitialized_;
}

void PocketTtsManager::initialize(std::stop_token stop) {
    // Runs before the lock is taken, so isAvailable and setDefaultVoice do not wait for a load. An
    // exception leaves the flag as it was. Concurrent calls all reach the store, since nothing
    // here puts them in sequence.
    modelStore_->loadIfNeeded(std::move(stop));
    {
        const std::scoped_lock lock(mutex_);
        isInitialized_ = true;
    }
    logger_.notice("PocketTtsManager initialized");
}

// Returns a copy, so a setDefaultVoice during a running synthesis cannot change the name in use.
// Only an absent voice selects the default: an empty string counts as a given name and is passed
// on.
std::string PocketTtsManager::preamble(const std::optional<std::string>& voice) const {
    const std::scoped_lock lock(mutex_);
    if (!isInitialized_) {
        throw PocketTTSError::modelNotFoundError("PocketTTS model not initialized");
    }
    return voice ? *voice : defaultVoice_;
}

std::vector<std::uint8_t> PocketTtsManager::synthesize(std::string_view text,
                                                       std::optional<std::string> voice, float temperature,
                                                       bool deEss, int maxTokensPerChunk,
                                                       std::stop_token stop) {
    // The initialized check happens inside synthesizeDetailed, so it is not repeated here.
    return synthesizeDetailed(text, std::move(voice), temperature, deEss, maxTokensPerChunk, std::move(stop))
        .audio;
}

std::vector<std::uint8_t> PocketTtsManager::synthesize(std::string_view text,
                                                       const PocketTtsVoiceData& voiceData, float temperature,
                                                       bool deEss, int maxTokensPerChunk,
                                                       std::stop_token stop) {
    // Called only for its check. The returned name is dropped because the caller brings the voice
    // data.
    preamble(std::nullopt);
    return synthesizer::synthesize(modelStore_, text, voiceData, temperature, std::nullopt, deEss,
                                   maxTokensPerChunk, language_, std::move(stop))
        .audio;
}

synthesizer::SynthesisResult PocketTtsManager::synthesizeDetailed(std::string_view text,
                                                                  std::optional<std::string> voice,
                                                                  float temperature, bool deEss,
                                                                  int maxTokensPerChunk,
                                                                  std::stop_token stop) {
    // The string view passed below points into this local, which therefore has to live until the
    // call returns.
    const std::string name = preamble(voice);
    return synthesizer::synthesize(modelStore_, text, std::string_view(name), temperature, std::nullopt,
                                   deEss, maxTokensPerChunk, language_, std::move(stop));
}

synthesizer::AudioFrameStream PocketTtsManager::synthesizeStreaming(std::string_view text,
                                                                    std::optional<std::string> voice,
                                                                    float temperature,
                                                                    int maxTokensPerChunk) {
    const std::string name = preamble(voice);
    // The voice is looked up before a stream exists, so an exception from the lookup leaves
    // through this call and not through the stream. The shared pointer keeps the data alive for
    // the length of the call below.
    const std::shared_ptr<const PocketTtsVoiceData> voiceData = modelStore_->voiceData(name);
    return synthesizer::synthesizeStreaming(modelStore_, text, *voiceData, temperature, std::nullopt,
                                            maxTokensPerChunk, language_);
}

synthesizer::AudioFrameStream PocketTtsManager::synthesizeStreaming(std::string_view text,
                                                                    const PocketTtsVoiceData& voiceData,
                                                                    float temperature,
                                                                    int maxTokensPerChunk) {
    preamble(std::nullopt);
    return synthesizer::synthesizeStreaming(modelStore_, text, voiceData, temperature, std::nullopt,
                                            maxTokensPerChunk, language_);
}

// Sessions are the one route by which a caller can choose the seed; the synthesize functions have
// no parameter for it.
std::shared_ptr<PocketTtsSession> PocketTtsManager::makeSession(std::optional<std::string> voice,
                                                                float temperature,
                                                                std::optional<std::uint64_t> seed) {
    const std::string name = preamble(voice);
    const std::shared_ptr<const PocketTtsVoiceData> voiceData = modelStore_->voiceData(name);
    return synthesizer::makeSession(modelStore_, *voiceData, temperature, seed, language_);
}

std::shared_ptr<PocketTtsSession> PocketTtsManager::makeSession(const PocketTtsVoiceData& voiceData,
                                                                float temperature,
                                                                std::optional<std::uint64_t> seed) {
    // Only the check matters here, as in the other overloads that take voice data.
    preamble(std::nullopt);
    return synthesizer::makeSession(modelStore_, voiceData, temperature, seed, language_);
}

void PocketTtsManager::synthesizeToFile(std::string_view text, const std::filesystem::path& output,
                                        std::optional<std::string> voice, float temperature, bool deEss,
                                        int maxTokensPerChunk) {
    // The audio is complete in memory before the file is touched. No stop token is passed, so the
    // default one applies and a caller cannot cancel this synthesis.
    const std::vector<std::uint8_t> bytes =
        synthesize(text, std::move(voice), temperature, deEss, maxTokensPerChunk);
    // The view reinterprets the bytes without copying them, so the vector must outlive the write.
    platform::writeFileAtomically(
        output, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    logger_.notice("Saved synthesized audio to: " + output.filename().string());
}

void PocketTtsManager::setDefaultVoice(std::string voice) {
    // Calls that have already passed preamble keep the name they copied; the new default applies
    // from the next call on.
    const std::scoped_lock lock(mutex_);
    defaultVoice_ = std::move(voice);
}

void PocketTtsManager::cleanup() {
    const std::scoped_lock lock(mutex_);
    // Work already past preamble carries on. Later synthesis calls and new sessions throw until
    // initialize runs again, which goes through the store's loadIfNeeded once more.
    isInitialized_ = false;
}

bool PocketTtsManager::isVoiceCloningAvailable() const {
    return modelStore_->isMimiEncoderAvailable();
}

PocketTtsVoiceData PocketTtsManager::cloneVoice(const std::filesystem::path& recording) {
    // The encoder has to be loaded before the store can clone. If loading throws, cloning does not
    // begin.
    modelStore_->loadMimiEncoderIfNeeded();
    return modelStore_->cloneVoice(recording);
}

PocketTtsVoiceData PocketTtsManager::cloneVoice(std::span<const float> samples) {
    modelStore_->loadMimiEncoderIfNeeded();
    return modelStore_->cloneVoice(samples);
}

void PocketTtsManager::saveClonedVoice(const PocketTtsVoiceData& voice,
                                       const std::filesystem::path& file) const {
    // Uses none of the manager's state, so it needs neither the lock nor a loaded model.
    PocketTtsVoiceCloner::saveVoice(voice, file);
}

PocketTtsVoiceData PocketTtsManager::cloneVoiceToFile(const std::filesystem::path& recording,
                                                      const std::filesystem::path& file) {
    // Load, clone and save run in this order, so a failure in either of the first two leaves the
    // target file untouched.
    modelStore_->loadMimiEncoderIfNeeded();
    PocketTtsVoiceData voice = modelStore_->cloneVoice(recording);
    PocketTtsVoiceCloner::saveVoice(voice, file);
    return voice;
}

PocketTtsVoiceData PocketTtsManager::loadClonedVoice(const std::filesystem::path& file) const {
    // The voice is returned to the caller and not registered in the store; it is used by passing
    // it to the overloads that take voice data.
    return PocketTtsVoiceCloner::loadVoice(file);
}

} // namespace sonqua
