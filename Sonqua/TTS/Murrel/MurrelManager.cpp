/*
 * Runs speech synthesis from text or phonemes to one buffer of samples. initialize() publishes the
 * model store and synthesizer first and the phonemizer last; synthesize() turns text into phonemes
 * and hands them to synthesizeIPA(), which chunks, encodes, synthesizes and joins them. The three
 * shared pointers are the mutable state, guarded by one mutex: callers copy a pointer under the
 * lock and work on the copy outside it. cleanup() empties all three and unloads the store.
 */
#include "Sonqua/TTS/Murrel/MurrelManager.h"

#include <exception>
#include <set>
#include <string>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/TTS/Murrel/MurrelError.h"
#include "Sonqua/TTS/Murrel/MurrelModelStore.h"
#include "Sonqua/TTS/Murrel/MurrelSymbols.h"
#include "Sonqua/TTS/Murrel/MurrelSynthesizer.h"
#include "Sonqua/TTS/Shared/LexiconAssetCache.h"
#include "Sonqua/TTS/Shared/PhonemeChunker.h"
#include "Sonqua/TTS/StyleTTS2FrontEndAssets.h"

namespace sonqua {

namespace {

// The symbol table as a set of one-scalar UTF-8 strings, passed to the lexicon cache with the
// lexicon folder. A symbol listed twice in the table appears once here.
std::set<std::string> symbolTokens() {
    std::set<std::string> tokens;
    for (char32_t scalar : MurrelSymbols::symbols()) {
        std::string token;
        platform::appendUtf8(token, scalar);
        tokens.insert(std::move(token));
    }
    return tokens;
}

} // namespace

// Only stores the settings; nothing is loaded, and both synthesis methods throw notInitialized
// until initialize() has run.
MurrelManager::MurrelManager(MurrelVariant variant, std::optional<std::filesystem::path> directory,
                             platform::ComputeUnits computeUnits, float noiseScale, float speed,
                             EnglishG2PAccess g2p)
    : logger_("MurrelManager"), variant_(variant), directory_(std::move(directory)),
      computeUnits_(computeUnits), noiseScale_(noiseScale), speed_(speed), g2p_(std::move(g2p)) {}

MurrelManager::~MurrelManager() = default;

std::unique_ptr<MurrelManager>
MurrelManager::downloadAndCreate(MurrelVariant variant, std::optional<std::filesystem::path> directory,
                                 platform::ComputeUnits computeUnits, EnglishG2PAccess g2p) {
    auto manager = std::make_unique<MurrelManager>(variant, std::move(directory), computeUnits,
                                                   MurrelConstants::defaultNoiseScale,
                                                   MurrelConstants::defaultSpeed, std::move(g2p));
    manager->initialize();
    return manager;
}

void MurrelManager::initialize() {
    // Availability depends on the synthesizer alone, so a front end that failed to load is tried
    // again only after cleanup().
    if (isAvailable()) {
        return;
    }
    auto store = std::make_shared<MurrelModelStore>(variant_, directory_, computeUnits_);
    // Runs before anything is published: if it throws, the manager stays unavailable and a later
    // call starts afresh.
    store->loadIfNeeded();
    {
        // From here phoneme input works, while text input still throws notInitialized until the
        // phonemizer is stored at the end.
        std::lock_guard lock(mutex_);
        store_ = store;
        synthesizer_ = std::make_shared<const MurrelSynthesizer>(store, variant_);
    }
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer;
    try {
        StyleTTS2FrontEndAssets::ensureG2PAssets(directory_);
        const std::filesystem::path lexiconFolder = StyleTTS2FrontEndAssets::ensureLexiconCache();
        g2p_.load();
        LexiconAssetCache cache;
        cache.ensureLoaded(lexiconFolder, symbolTokens());
        LexiconAssetCache::Lexicons lexicons = cache.lexicons();
        // Counted now, because the word lexicon is moved away in the next statement.
        const std::size_t entries = lexicons.word.size();
        phonemizer = std::make_shared<const StyleTTS2Phonemizer>(
            std::move(lexicons.word), std::move(lexicons.caseSensitive), g2p_.phonemize);
        logger_.info("Murrel " + std::string(variant_.rawValue()) + " ready \u2014 lexicon " +
                     std::to_string(entries) + " entries, compute " + std::string(computeUnits_.name()));
    } catch (const std::exception& error) {
        logger_.warning(std::string("English frontend load failed (") + error.what() +
                        "); text synthesis unavailable, use synthesize(ipa:). Detail: " + error.what());
        // A phonemizer with empty lexicons still has the G2P function. As the pointer is not null,
        // text input passes the notInitialized check, and an exception from the phonemizer
        // surfaces as phonemizationFailed.
        phonemizer = std::make_shared<const StyleTTS2Phonemizer>(
            StyleTTS2Phonemizer::Lexicon{}, StyleTTS2Phonemizer::Lexicon{}, g2p_.phonemize);
    }
    std::lock_guard lock(mutex_);
    phonemizer_ = std::move(phonemizer);
}

bool MurrelManager::isAvailable() const {
    std::lock_guard lock(mutex_);
    return synthesizer_ != nullptr;
}

std::vector<float> MurrelManager::synthesize(std::string_view text, std::uint64_t noiseSeed) const {
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer;
    {
        // The copy keeps the phonemizer alive if cleanup() runs meanwhile. The synthesizer is
        // fetched separately in synthesizeIPA(), so a cleanup() in between ends in notInitialized
        // there.
        std::lock_guard lock(mutex_);
        phonemizer = phonemizer_;
    }
    if (!phonemizer) {
        throw MurrelError::notInitialized();
    }
    std::string phonemes;
    try {
        phonemes = phonemizer->phonemize(text);
    } catch (const std::exception& error) {
        throw MurrelError::phonemizationFailed(error.what());
    }
    return synthesizeIPA(phonemes, noiseSeed);
}

std::vector<float> MurrelManager::synthesizeIPA(std::string_view phonemes, std::uint64_t noiseSeed) const {
    std::shared_ptr<const MurrelSynthesizer> synthesizer;
    {
        std::lock_guard lock(mutex_);
        synthesizer = synthesizer_;
    }
    if (!synthesizer) {
        throw MurrelError::notInitialized();
    }
    const std::vector<std::string> chunks =
        PhonemeChunker::chunk(phonemes, static_cast<std::size_t>(MurrelConstants::maxPhonemeChunkChars));
    if (chunks.empty()) {
        throw MurrelError::inputProcessingFailed("no speakable phonemes in input");
    }
    std::vector<float> samples;
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        const std::vector<std::int32_t> tokens =
            MurrelSymbols::intersperse(MurrelSymbols::sequence(chunks[index]));
        // Interspersing n ids gives 2n + 1, so a single token means that the chunk held no known
        // symbol. Such a chunk is skipped before the pause is added and contributes no silence.
        if (tokens.size() <= 1) {
            continue;
        }
        if (index > 0) {
            // The chunk before decides the pause, even when it gave no audio itself.
            samples.insert(samples.end(), static_cast<std::size_t>(pauseSamples(chunks[index - 1])), 0.0f);
        }
        // The seed plus the index, wrapping.
        const std::vector<float> piece =
            synthesizer->synthesize(tokens, noiseScale_, speed_, noiseSeed + index);
        samples.insert(samples.end(), piece.begin(), piece.end());
    }
    if (samples.empty()) {
        throw MurrelError::inputProcessingFailed("synthesis produced no audio");
    }
    return samples;
}

void MurrelManager::cleanup() {
    // The store is taken out under the lock but unloaded after it is released. Dropping the
    // pointer would not be enough, since a running synthesis can still share the store. Without a
    // store, as on a second call, nothing is left to do.
    std::shared_ptr<MurrelModelStore> store;
    {
        std::lock_guard lock(mutex_);
        store = std::move(store_);
        store_.reset();
        synthesizer_.reset();
        phonemizer_.reset();
    }
    if (store) {
        store->unload();
    }
}

// Compares the last grapheme, so "Hi? " gives 6720 samples, or 280 ms at 24 kHz, and "?!" counts
// as "!". An empty chunk, or one ending in a letter or a closing quote, gets the shortest pause,
// 1920 samples or 80 ms.
std::int64_t MurrelManager::pauseSamples(std::string_view chunk) {
    const std::string_view trimmed = platform::trimmingSpacesAndTabs(chunk);
    const std::vector<std::string> characters = platform::graphemes(trimmed);
    const std::string last = characters.empty() ? "" : characters.back();
    if (last == "?") {
        return 6720;
    }
    if (last == "!") {
        return 5760;
    }
    if (last == ".") {
        return 5280;
    }
    if (last == ";") {
        return 3840;
    }
    if (last == ":") {
        return 3120;
    }
    if (last == ",") {
        return 2160;
    }
    return 1920;
}

} // namespace sonqua
