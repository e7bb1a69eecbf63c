/*
 * Builds the speech chain once and then runs each request through it. Start-up fetches and loads
 * the models, prepares the English front end and publishes the finished parts together under
 * mutex_. A text request goes phonemizer, chunker, token encoder, synthesizer, while phoneme and
 * id requests join that path further along. A reference recording is resampled and turned into a
 * mel before any synthesis. Requests copy shared pointers out under the lock and work without it,
 * so initialize() must have finished first and cleanup() can run beside them.
 */
#include "Sonqua/TTS/StyleTTS2/StyleTTS2Manager.h"

#include <exception>
#include <set>
#include <string>

#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/TTS/Shared/LexiconAssetCache.h"
#include "Sonqua/TTS/Shared/PhonemeChunker.h"
#include "Sonqua/TTS/StyleTTS2/StyleTTS2ModelStore.h"
#include "Sonqua/TTS/StyleTTS2/StyleTTS2Synthesizer.h"
#include "Sonqua/TTS/StyleTTS2Error.h"
#include "Sonqua/TTS/StyleTTS2FrontEndAssets.h"
#include "Sonqua/TTS/StyleTTS2TextCleaner.h"

namespace sonqua {

namespace {

// Collects the keys of the text cleaner's dictionary and drops the ids. initialize() hands the set
// to the lexicon cache, so the lexicon is loaded against the same symbols that encode() works
// from.
std::set<std::string> symbolTableTokens() {
    std::set<std::string> tokens;
    for (const auto& [member, id] : StyleTTS2TextCleaner::dictionary()) {
        tokens.insert(member);
    }
    return tokens;
}

} // namespace

StyleTTS2Manager::StyleTTS2Manager(std::optional<std::filesystem::path> directory,
                                   platform::ComputeUnits computeUnits, EnglishG2PAccess g2p)
    : logger_("StyleTTS2Manager"), directory_(std::move(directory)), computeUnits_(computeUnits),
      g2p_(std::move(g2p)) {}

StyleTTS2Manager::~StyleTTS2Manager() = default;

std::unique_ptr<StyleTTS2Manager>
StyleTTS2Manager::downloadAndCreate(std::optional<std::filesystem::path> cacheDirectory,
                                    platform::ComputeUnits computeUnits, EnglishG2PAccess g2p) {
    // If initialize() throws, the unique_ptr destroys the half-built manager and the caller gets
    // the error and no object.
    auto manager =
        std::make_unique<StyleTTS2Manager>(std::move(cacheDirectory), computeUnits, std::move(g2p));
    manager->initialize();
    return manager;
}

// The order matters: models first, then G2P assets, lexicon files and the G2P model, and only then
// the phonemizer that uses them. A throw on the way leaves synthesizer_ unset, so isAvailable()
// stays false and a later call starts over with a new store.
void StyleTTS2Manager::initialize() {
    if (isAvailable()) {
        return;
    }
    logger_.info(
        "StyleTTS2 phonemizer mirrors Kokoro: Misaki lexicon-cache lookup first, BART G2P CoreML for "
        "OOV. Pass IPA directly via synthesize(ipa:...) when you have a higher-quality phonemizer.");
    auto store = std::make_shared<StyleTTS2ModelStore>(directory_, computeUnits_);
    store->loadIfNeeded();
    {
        // The store is published before the remaining steps, which can still throw. That way
        // cleanup() can find and unload the loaded models even when initialization did not finish.
        std::lock_guard lock(mutex_);
        store_ = store;
    }
    StyleTTS2FrontEndAssets::ensureG2PAssets(directory_);
    // This call stands outside the try below, so a failure to obtain the lexicon files ends
    // initialize(). Only a failure to load or use them falls back to G2P alone.
    const std::filesystem::path lexiconFolder = StyleTTS2FrontEndAssets::ensureLexiconCache();
    g2p_.load();

    // The cache object lives only for this call. What lasts is the phonemizer, which receives the
    // two lexicons.
    LexiconAssetCache cache;
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer;
    try {
        cache.ensureLoaded(lexiconFolder, symbolTableTokens());
        LexiconAssetCache::Lexicons lexicons = cache.lexicons();
        // The sizes are logged before the lexicons are moved from; after the moves below they
        // would no longer be meaningful.
        logger_.info("Loaded Misaki lexicon cache: " + std::to_string(lexicons.word.size()) +
                     " lower entries, " + std::to_string(lexicons.caseSensitive.size()) +
                     " case-sensitive entries");
        phonemizer = std::make_shared<const StyleTTS2Phonemizer>(
            std::move(lexicons.word), std::move(lexicons.caseSensitive), g2p_.phonemize);
    } catch (const std::exception& error) {
        logger_.warning(std::string("Lexicon cache load failed (") + error.what() +
                        "); falling back to G2P-only path");
        // With two empty lexicons the phonemizer has no entries to find and is left with the G2P
        // function.
        phonemizer = std::make_shared<const StyleTTS2Phonemizer>(
            StyleTTS2Phonemizer::Lexicon{}, StyleTTS2Phonemizer::Lexicon{}, g2p_.phonemize);
    }
    // Building the extractor computes its window and filterbank, so this is done once here and
    // shared by later requests.
    auto extractor = std::make_shared<const StyleTTS2MelExtractor>(StyleTTS2MelExtractor::standard());
    auto synthesizer = std::make_shared<const StyleTTS2Synthesizer>(store);
    {
        // The parts are set in one locked step, so a thread that sees isAvailable() return true
        // cannot find the phonemizer or extractor still missing from the same initialization.
        std::lock_guard lock(mutex_);
        store_ = store;
        phonemizer_ = std::move(phonemizer);
        melExtractor_ = std::move(extractor);
        synthesizer_ = std::move(synthesizer);
    }
    logger_.info("StyleTTS2 ready (compute units: " + std::string(computeUnits_.name()) + ")");
}

// synthesizer_ stands for the whole set, because it is assigned and cleared together with the
// other parts. A store alone, as during loading, does not count as available.
bool StyleTTS2Manager::isAvailable() const {
    std::lock_guard lock(mutex_);
    return synthesizer_ != nullptr;
}

// Returns a copy of the shared pointer made under the lock. The caller then uses the object
// without the lock, and a cleanup() in the meantime cannot destroy it before the caller lets go.
// The two accessors below work the same way.
std::shared_ptr<const StyleTTS2Phonemizer> StyleTTS2Manager::phonemizer() const {
    std::lock_guard lock(mutex_);
    if (!phonemizer_) {
        throw StyleTTS2Error::notInitialized();
    }
    return phonemizer_;
}

std::shared_ptr<const StyleTTS2MelExtractor> StyleTTS2Manager::melExtractor() const {
    std::lock_guard lock(mutex_);
    if (!melExtractor_) {
        throw StyleTTS2Error::notInitialized();
    }
    return melExtractor_;
}

std::shared_ptr<const StyleTTS2Synthesizer> StyleTTS2Manager::synthesizer() const {
    std::lock_guard lock(mutex_);
    if (!synthesizer_) {
        throw StyleTTS2Error::notInitialized();
    }
    return synthesizer_;
}

// Any std::exception from the converter, whether from opening, decoding or resampling, reaches the
// caller as one error type with the original message inside.
std::vector<float> StyleTTS2Manager::loadReferenceAudio(const std::filesystem::path& referenceAudio) {
    try {
        return AudioConverter(static_cast<double>(StyleTTS2Constants::sampleRate), false)
            .resampleAudioFile(referenceAudio);
    } catch (const std::exception& error) {
        throw StyleTTS2Error::unsupportedReferenceAudio(error.what());
    }
}

// The extractor is fetched first, so a manager that is not ready throws notInitialized before the
// file is read. The mel is returned whatever its frame count; the check for zero frames is in
// framedReferenceMel().
StyleTTS2MelExtractor::Mel StyleTTS2Manager::referenceMel(const std::filesystem::path& referenceAudio) const {
    const std::shared_ptr<const StyleTTS2MelExtractor> extractor = melExtractor();
    return extractor->compute(loadReferenceAudio(referenceAudio));
}

// Takes the extractor as an argument, so the caller decides when readiness is checked and keeps
// the object alive during the call.
StyleTTS2MelExtractor::Mel StyleTTS2Manager::framedReferenceMel(const StyleTTS2MelExtractor& extractor,
                                                                const std::filesystem::path& referenceAudio) {
    StyleTTS2MelExtractor::Mel mel = extractor.compute(loadReferenceAudio(referenceAudio));
    if (mel.frames == 0) {
        // Only the file name goes into the message, not the whole path.
        throw StyleTTS2Error::unsupportedReferenceAudio(
            "reference audio at " + referenceAudio.filename().string() + " yielded 0 mel frames");
    }
    return mel;
}

std::vector<float> StyleTTS2Manager::synthesizeWhole(std::span<const std::int32_t> tokenIds,
                                                     const std::filesystem::path& referenceAudio, float alpha,
                                                     float beta, std::uint64_t noiseSeed) const {
    // Both parts are taken before the audio is read. A manager that is not ready fails at once,
    // and a cleanup() during the file work does not take these two objects away from this call.
    const std::shared_ptr<const StyleTTS2MelExtractor> extractor = melExtractor();
    const std::shared_ptr<const StyleTTS2Synthesizer> chain = synthesizer();
    const StyleTTS2MelExtractor::Mel mel = framedReferenceMel(*extractor, referenceAudio);
    return chain->synthesize(tokenIds, mel.mel, mel.frames, alpha, beta, noiseSeed);
}

std::vector<float> StyleTTS2Manager::synthesize(std::string_view text,
                                                const std::filesystem::path& referenceAudio, float alpha,
                                                float beta, std::uint64_t noiseSeed) const {
    // The phonemizer comes first, so text on a manager that is not ready throws notInitialized
    // before anything is chunked or read.
    const std::string phonemes = phonemizer()->phonemize(text);
    const std::vector<std::string> chunks =
        PhonemeChunker::chunk(phonemes, static_cast<std::size_t>(StyleTTS2Constants::maxPhonemeChunkChars));
    // Covers no chunk as well as one. Empty phonemes still go through encode() and the synthesizer
    // instead of returning empty audio here.
    if (chunks.size() < 2) {
        // The whole string as the phonemizer gave it, not the trimmed chunk, even when it is empty.
        return synthesizeWhole(StyleTTS2TextCleaner::encode(phonemes, true), referenceAudio, alpha, beta,
                               noiseSeed);
    }
    const std::shared_ptr<const StyleTTS2MelExtractor> extractor = melExtractor();
    // The reference is read and analysed once for all chunks. With three chunks there is one file
    // read and three synthesizer runs on the same mel.
    const StyleTTS2MelExtractor::Mel mel = framedReferenceMel(*extractor, referenceAudio);
    std::vector<float> samples;
    for (const std::string& chunk : chunks) {
        // Each chunk is encoded on its own with the same flag as a whole string, so each one
        // starts with its own pad.
        const std::vector<std::int32_t> ids = StyleTTS2TextCleaner::encode(chunk, true);
        const std::vector<float> piece =
            synthesizer()->synthesize(ids, mel.mel, mel.frames, alpha, beta, noiseSeed);
        // Pieces are appended in chunk order with no gap or crossfade. If a later chunk throws,
        // the samples gathered so far are discarded with the exception.
        samples.insert(samples.end(), piece.begin(), piece.end());
    }
    return samples;
}

std::vector<float> StyleTTS2Manager::synthesizeIPA(std::string_view phonemes,
                                                   const std::filesystem::path& referenceAudio, float alpha,
                                                   float beta, std::uint64_t noiseSeed) const {
    // The encoded ids are a temporary that lives until this full expression ends, which keeps the
    // span valid for the whole call. Nothing further down may keep that span.
    return synthesizeWhole(StyleTTS2TextCleaner::encode(phonemes, true), referenceAudio, alpha, beta,
                           noiseSeed);
}

std::vector<float> StyleTTS2Manager::synthesizeTokenIds(std::span<const std::int32_t> tokenIds,
                                                        const std::filesystem::path& referenceAudio,
                                                        float alpha, float beta,
                                                        std::uint64_t noiseSeed) const {
    return synthesizeWhole(tokenIds, referenceAudio, alpha, beta, noiseSeed);
}

std::vector<float> StyleTTS2Manager::synthesizeTokenIds(std::span<const std::int32_t> tokenIds,
                                                        std::span<const float> referenceMel,
                                                        std::int64_t referenceMelFrames, float alpha,
                                                        float beta, std::uint64_t noiseSeed) const {
    // Needs no extractor and reads no file, so the same mel can serve many calls. The spans must
    // stay valid until the call returns, and the mel must be band-major, as compute() lays it out.
    return synthesizer()->synthesize(tokenIds, referenceMel, referenceMelFrames, alpha, beta, noiseSeed);
}

// Also works after an initialize() that failed midway, since the store was already published. A
// second call finds no store and does nothing more. The G2P access in g2p_ is left as it is.
void StyleTTS2Manager::cleanup() {
    std::shared_ptr<StyleTTS2ModelStore> store;
    {
        std::lock_guard lock(mutex_);
        // The store is moved out so that unload(), which takes the store's own lock, runs after
        // mutex_ is released. Other threads asking for a part are not held up by the unloading.
        store = std::move(store_);
        store_.reset();
        phonemizer_.reset();
        melExtractor_.reset();
        synthesizer_.reset();
    }
    if (store) {
        store->unload();
    }
}

} // namespace sonqua
