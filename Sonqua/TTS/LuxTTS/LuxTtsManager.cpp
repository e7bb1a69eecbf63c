/*
 * Turns text, phonemes or token ids into speech, each form being reduced to the next: the G2P
 * makes phonemes from text, the store's tokenizer makes ids from phonemes, and the synthesizer
 * takes the ids with the samples of the recording. initialize() must succeed before a synthesis
 * call, and cleanup() takes the manager back to the state before it, except for the G2P. The mutex
 * guards the three shared pointers only: a method copies the pointer it needs under the lock and
 * works on the copy, so slow work runs unlocked and the object outlives a concurrent cleanup().
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsManager.h"

#include <exception>
#include <vector>

#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsError.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsG2p.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsModelStore.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsSynthesizer.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsTokenizer.h"

namespace sonqua {

namespace {

std::shared_ptr<const LuxTtsG2p> bundledG2p() {
    return std::make_shared<const LuxTtsG2p>();
}

} // namespace

// An empty factory is replaced by bundledG2p, so englishG2p() can call g2pFactory_ without a
// check. These settings are const and therefore read without the lock.
LuxTtsManager::LuxTtsManager(std::optional<std::filesystem::path> directory,
                             std::optional<std::string> variant,
                             std::optional<platform::ComputeUnits> computeUnitsOverride,
                             G2pFactory g2pFactory)
    : logger_("LuxTtsManager"), directory_(std::move(directory)),
      variant_(variant ? std::move(*variant) : ModelNames::LuxTts::defaultVariant()),
      computeUnitsOverride_(computeUnitsOverride),
      g2pFactory_(g2pFactory ? std::move(g2pFactory) : G2pFactory(bundledG2p)) {}

LuxTtsManager::~LuxTtsManager() = default;

std::unique_ptr<LuxTtsManager> LuxTtsManager::downloadAndCreate(
    std::optional<std::filesystem::path> cacheDirectory, std::optional<std::string> variant,
    std::optional<platform::ComputeUnits> computeUnitsOverride, G2pFactory g2pFactory) {
    auto manager = std::make_unique<LuxTtsManager>(std::move(cacheDirectory), std::move(variant),
                                                   computeUnitsOverride, std::move(g2pFactory));
    // If this throws, the unique_ptr destroys the half-ready manager and the caller gets only the
    // error.
    manager->initialize();
    return manager;
}

void LuxTtsManager::initialize(const DownloadProgressHandler& progressHandler) {
    {
        std::lock_guard lock(mutex_);
        if (synthesizer_) {
            return;
        }
    }
    // Store and synthesizer are built in locals, so an error on the way leaves the members
    // untouched.
    auto store = std::make_shared<LuxTtsModelStore>(directory_, variant_, computeUnitsOverride_);
    store->loadIfNeeded(progressHandler);
    auto synthesizer = std::make_shared<const LuxTtsSynthesizer>(store);
    {
        // Two overlapping calls each load a store of their own; the last to finish stays.
        std::lock_guard lock(mutex_);
        // Both are replaced under one lock, so no reader sees a synthesizer paired with another
        // call's store.
        store_ = std::move(store);
        synthesizer_ = std::move(synthesizer);
    }
    logger_.info("LuxTTS ready (variant: " + variant_ + ")");
}

// True from the end of a successful initialize() until cleanup(); another thread may change the
// answer right after it is given.
bool LuxTtsManager::isAvailable() const {
    std::lock_guard lock(mutex_);
    return synthesizer_ != nullptr;
}

std::shared_ptr<LuxTtsModelStore> LuxTtsManager::currentStore() const {
    std::lock_guard lock(mutex_);
    if (!store_) {
        throw LuxTtsError::notInitialized();
    }
    return store_;
}

std::shared_ptr<const LuxTtsG2p> LuxTtsManager::englishG2p() {
    {
        std::lock_guard lock(mutex_);
        if (g2p_) {
            return g2p_;
        }
    }
    // Called without the lock because building may be slow. If it throws, g2p_ is still null and
    // the next call tries again.
    std::shared_ptr<const LuxTtsG2p> built = g2pFactory_();
    std::lock_guard lock(mutex_);
    // Two first calls may both build; the first to finish is kept.
    if (!g2p_) {
        g2p_ = std::move(built);
    }
    return g2p_;
}

LuxTtsSynthesisResult LuxTtsManager::synthesize(std::string_view text,
                                                const std::filesystem::path& promptAudio,
                                                std::string_view promptText, float speed,
                                                std::uint64_t seed) {
    // Fetched first so that a manager not yet initialized fails before it spends time building the
    // G2P.
    const std::shared_ptr<LuxTtsModelStore> store = currentStore();
    const std::shared_ptr<const LuxTtsG2p> g2p = englishG2p();
    const std::string phonemes = g2p->phonemize(text);
    const std::string promptPhonemes = g2p->phonemize(promptText);
    return synthesizeWithStore(store, phonemes, promptAudio, promptPhonemes, speed, seed);
}

LuxTtsSynthesisResult LuxTtsManager::synthesizePhonemes(std::string_view phonemes,
                                                        const std::filesystem::path& promptAudio,
                                                        std::string_view promptPhonemes, float speed,
                                                        std::uint64_t seed) {
    return synthesizeWithStore(currentStore(), phonemes, promptAudio, promptPhonemes, speed, seed);
}

// Turns both phoneme strings into ids with the given store's tokenizer. The synthesizer is picked
// up afresh in synthesizeTokenIds, so a cleanup() in between, with no new initialize(), ends in
// notInitialized there.
LuxTtsSynthesisResult LuxTtsManager::synthesizeWithStore(const std::shared_ptr<LuxTtsModelStore>& store,
                                                         std::string_view phonemes,
                                                         const std::filesystem::path& promptAudio,
                                                         std::string_view promptPhonemes, float speed,
                                                         std::uint64_t seed) {
    const std::shared_ptr<const LuxTtsTokenizer> tokenizer = store->tokenizer();
    const std::vector<std::int64_t> textIds = tokenizer->tokenIds(phonemes);
    const std::vector<std::int64_t> promptIds = tokenizer->tokenIds(promptPhonemes);
    return synthesizeTokenIds(textIds, promptAudio, promptIds, speed, seed);
}

LuxTtsSynthesisResult LuxTtsManager::synthesizeTokenIds(std::span<const std::int64_t> tokenIds,
                                                        const std::filesystem::path& promptAudio,
                                                        std::span<const std::int64_t> promptTokenIds,
                                                        float speed, std::uint64_t seed) {
    // This copy keeps the synthesizer alive for the whole call even if cleanup() drops the member
    // meanwhile.
    std::shared_ptr<const LuxTtsSynthesizer> synthesizer;
    {
        std::lock_guard lock(mutex_);
        synthesizer = synthesizer_;
    }
    if (!synthesizer) {
        throw LuxTtsError::notInitialized();
    }
    std::vector<float> samples;
    // Only reading the recording is wrapped: its failures become invalidPromptAudio with the path,
    // while the synthesizer's own errors pass through unchanged.
    try {
        samples = AudioConverter(static_cast<double>(LuxTtsConstants::melSampleRate), false)
                      .resampleAudioFile(promptAudio);
    } catch (const std::exception& error) {
        throw LuxTtsError::invalidPromptAudio("cannot load " + promptAudio.string() + ": " + error.what());
    }
    // The prompt's ids go first here, the reverse of this method's own parameter order. Both are
    // spans of the same type, so the compiler would accept a swap.
    return synthesizer->synthesize(promptTokenIds, tokenIds, samples, speed, seed);
}

void LuxTtsManager::cleanup() {
    std::shared_ptr<LuxTtsModelStore> store;
    {
        std::lock_guard lock(mutex_);
        store = std::move(store_);
        store_.reset();
        synthesizer_.reset();
    }
    // Dropping the pointer would not empty a store that a running synthesis still holds, so it is
    // unloaded explicitly, after the manager's lock is released.
    if (store) {
        store->unload();
    }
}

} // namespace sonqua
