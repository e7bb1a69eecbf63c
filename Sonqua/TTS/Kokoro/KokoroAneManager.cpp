/*
 * Turns text into phonemes with one front end per language, then turns the phonemes into samples
 * through a shared model store. The text entry points pass through resolveFrontend and the phoneme
 * entry points skip it; the synthesizing ones meet in runChain, which loads the store, picks the
 * voice and its style, and runs either the single graph or the stage chain. The English phonemizer
 * is built on demand and kept, while the pipelines of the other languages come from the store or
 * need no state here. The manager's mutex is held just long enough to copy or replace the default
 * voice, the custom lexicon and the phonemizer pointer.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneManager.h"

#include <utility>

#include "Platform/Foundation/Utf8.h"
#include "Platform/ML/Model.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/CharacterProperties.h"
#include "Sonqua/Audio/AudioWAV.h"
#include "Sonqua/G2P/French/FrenchG2P.h"
#include "Sonqua/G2P/G2PModel.h"
#include "Sonqua/G2P/Japanese/JapaneseCutlet.h"
#include "Sonqua/G2P/Japanese/JapaneseG2P.h"
#include "Sonqua/G2P/Mandarin/MandarinG2P.h"
#include "Sonqua/G2P/Spanish/SpanishG2P.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "Sonqua/TTS/Kokoro/KokoroAneResourceDownloader.h"
#include "Sonqua/TTS/Kokoro/KokoroAneSynthesizer.h"
#include "Sonqua/TTS/Kokoro/KokoroSingleGraphSynthesizer.h"
#include "Sonqua/TTS/Shared/EnglishTextNormalizer.h"
#include "Sonqua/TTS/Shared/NemoTextNormalizer.h"

namespace sonqua {

namespace {

// Together the ranges below 0x7F cover printable ASCII except the digits 0x30 to 0x39, so "a b"
// passes and "a 3" does not. Control characters such as a line feed fail as well, and so do kana
// and kanji, which lie above the last range.
bool inPrecomputedIPARange(char32_t scalar) {
    return (scalar >= 0x20 && scalar <= 0x2F) || (scalar >= 0x3A && scalar <= 0x40) ||
           (scalar >= 0x41 && scalar <= 0x5A) || (scalar >= 0x61 && scalar <= 0x7A) ||
           (scalar >= 0x5B && scalar <= 0x60) || (scalar >= 0x7B && scalar <= 0x7E) || scalar == 0xAB ||
           scalar == 0xBB || (scalar >= 0xC0 && scalar <= 0x3FF) || (scalar >= 0x1D00 && scalar <= 0x1DBF) ||
           (scalar >= 0x2010 && scalar <= 0x2027) || (scalar >= 0x2039 && scalar <= 0x203A);
}

} // namespace

// The voice falls back to that of the `variant` argument even when a store is handed in, and
// resolveFrontend also goes by this argument, not by the store's variant.
KokoroAneManager::KokoroAneManager(KokoroAneVariant variant, std::optional<std::string> defaultVoice,
                                   std::optional<std::filesystem::path> directory,
                                   KokoroAneComputeUnits computeUnits,
                                   std::shared_ptr<KokoroAneModelStore> store)
    : logger_("KokoroAneManager"),
      store_(store ? std::move(store)
                   : std::make_shared<KokoroAneModelStore>(std::move(directory), computeUnits, variant)),
      variant_(variant),
      defaultVoice_(defaultVoice ? std::move(*defaultVoice) : std::string(variant.defaultVoice())) {}

// The steps run in sequence, so an exception from one leaves the later ones undone. The English
// phonemizer is not built here; the first English call does that.
void KokoroAneManager::initialize(const std::optional<std::set<std::string>>& preloadVoices) {
    const KokoroAneComputeUnits::OperatingSystemVersion version =
        KokoroAneComputeUnits::operatingSystemVersion();
    // Both numbers must match: 26.4 warns, 26.3 and 27.4 do not. The check just logs, and loading
    // goes on either way.
    if (version.major == 26 && (version.minor == 4 || version.minor == 5)) {
        logger_.warning(
            "This OS build has a known Apple BNNS bug that can intermittently crash Kokoro synthesis "
            "(EXC_BAD_ACCESS in libBNNS) regardless of compute-unit routing. macOS 26.6 fixes it; on "
            "iOS the 26.6 line still crashes. See https://developer.apple.com/forums/");
    }
    store_->loadIfNeeded();
    switch (variant_.value()) {
    case KokoroAneVariant::english:
        KokoroAneResourceDownloader::ensureG2PAssets(std::nullopt);
        G2PModel::shared().ensureModelsAvailable();
        // The returned folder is ignored because a missing lexicon is no failure:
        // ensureEnglishPhonemizer copes without one.
        KokoroAneResourceDownloader::ensureEnglishLexicon(std::nullopt);
        break;
    case KokoroAneVariant::mandarin:
    case KokoroAneVariant::japanese:
        break;
    case KokoroAneVariant::spanish:
        store_->spanishLexicon();
        break;
    case KokoroAneVariant::french:
        store_->frenchG2PPipeline();
        KokoroAneResourceDownloader::ensureMultilingualG2PAssets(std::nullopt);
        break;
    }
    if (preloadVoices) {
        // A std::set iterates in sorted order, so the voices load by name and not in the order the
        // caller listed them.
        for (const std::string& voice : *preloadVoices) {
            store_->voicePack(voice);
        }
    }
}

bool KokoroAneManager::isAvailable() const {
    return store_->isLoaded();
}

void KokoroAneManager::setDefaultVoice(std::string voice) {
    std::lock_guard lock(mutex_);
    defaultVoice_ = std::move(voice);
}

void KokoroAneManager::setMandarinCustomLexicon(MandarinCustomLexicon lexicon) {
    store_->setMandarinCustomLexicon(std::move(lexicon));
}

void KokoroAneManager::setEnglishCustomLexicon(std::unordered_map<std::string, std::string> lexicon) {
    std::lock_guard lock(mutex_);
    englishCustomLexicon_ = std::move(lexicon);
    // Dropping the pointer makes ensureEnglishPhonemizer build anew. A call already phonemizing
    // holds its own shared pointer and finishes with the old overrides.
    englishPhonemizer_.reset();
}

// The store is cleaned before the lock is taken, so the mutex is not held during that work. The
// default voice and the custom lexicon survive, and later calls use them again.
void KokoroAneManager::cleanup() {
    store_->cleanup();
    std::lock_guard lock(mutex_);
    englishPhonemizer_.reset();
}

std::vector<std::uint8_t> KokoroAneManager::synthesize(std::string_view text,
                                                       std::optional<std::string> voice, float speed,
                                                       std::stop_token stop) {
    return wavBytes(synthesizeDetailed(text, std::move(voice), speed, std::move(stop)));
}

KokoroAneSynthesisResult KokoroAneManager::synthesizeDetailed(std::string_view text,
                                                              std::optional<std::string> voice, float speed,
                                                              std::stop_token stop) {
    // The front end runs to its end before runChain starts, so text that yields no phonemes in
    // English, Spanish or French fails before any synthesis.
    Frontend frontend = resolveFrontend(text);
    return runChain(frontend.phonemes, std::move(frontend.normalizedText), std::move(voice), speed,
                    std::move(stop));
}

std::string KokoroAneManager::phonemes(std::string_view text) {
    return resolveFrontend(text).phonemes;
}

std::vector<std::uint8_t> KokoroAneManager::synthesizeFromPhonemes(const std::string& phonemes,
                                                                   std::optional<std::string> voice,
                                                                   float speed, std::stop_token stop) {
    return wavBytes(synthesizeFromPhonemesDetailed(phonemes, std::move(voice), speed, std::move(stop)));
}

KokoroAneSynthesisResult KokoroAneManager::synthesizeFromPhonemesDetailed(const std::string& phonemes,
                                                                          std::optional<std::string> voice,
                                                                          float speed, std::stop_token stop) {
    // No front end ran, so the result carries no normalized text.
    return runChain(phonemes, std::nullopt, std::move(voice), speed, std::move(stop));
}

// Gives the phonemes together with the normalized text they came from; the latter is absent when
// the input was taken as phonemes already.
KokoroAneManager::Frontend KokoroAneManager::resolveFrontend(std::string_view text) {
    switch (variant_.value()) {
    case KokoroAneVariant::english: {
        std::string normalized = EnglishTextNormalizer::normalizeForFrontend(text);
        // The local shared pointer keeps the phonemizer alive for the whole call, even if cleanup
        // or a new custom lexicon drops the manager's own meanwhile.
        const auto phonemizer = ensureEnglishPhonemizer();
        std::string phonemes = phonemizer->phonemize(
            normalized, [](const std::string& word) { return G2PModel::shared().phonemize(word); });
        return {std::move(normalized), std::move(phonemes)};
    }
    case KokoroAneVariant::mandarin: {
        store_->loadIfNeeded();
        std::string normalized = NemoTextNormalizer::normalize(text, NemoTextNormalizer::Language::mandarin);
        // The test looks at the normalized text, so Chinese characters written by the normalizer
        // count too. Without any, the normalized form and not the raw input becomes the phonemes.
        if (!MandarinG2P::looksLikeHanzi(normalized)) {
            // Text without Chinese characters is taken as phonemes already.
            return {std::nullopt, std::move(normalized)};
        }
        std::string phonemes = store_->mandarinG2PPipeline().phonemize(normalized);
        return {std::move(normalized), std::move(phonemes)};
    }
    case KokoroAneVariant::japanese: {
        // Unlike Mandarin, this tests the raw text. The empty check is needed because
        // looksLikePrecomputedJapaneseIPA is true for empty text. One kana or digit sends the
        // whole text through the G2P, while "Tokyo" in Latin letters is taken as phonemes.
        if (!text.empty() && looksLikePrecomputedJapaneseIPA(text)) {
            return {std::nullopt, std::string(text)};
        }
        // Folding comes before normalizing, so the normalizer sees the folded forms. Half-width
        // katakana do reach this line, as they lie outside the ranges tested above.
        std::string normalized = NemoTextNormalizer::normalize(JapaneseCutlet::foldingHalfWidthForms(text),
                                                               NemoTextNormalizer::Language::japanese);
        std::string phonemes = store_->japaneseG2PPipeline()->phonemize(normalized);
        return {std::move(normalized), std::move(phonemes)};
    }
    case KokoroAneVariant::spanish: {
        std::string normalized = NemoTextNormalizer::normalize(text, NemoTextNormalizer::Language::spanish);
        // The original text is passed along so that the error quotes what the caller wrote, not
        // the normalized form.
        std::string phonemes = nonEmpty(SpanishG2P::phonemize(normalized, store_->spanishLexicon()), text);
        return {std::move(normalized), std::move(phonemes)};
    }
    case KokoroAneVariant::french: {
        std::string normalized = NemoTextNormalizer::normalize(text, NemoTextNormalizer::Language::french);
        std::string phonemes = nonEmpty(store_->frenchG2PPipeline()->phonemize(normalized), text);
        return {std::move(normalized), std::move(phonemes)};
    }
    }
    // Each case above returns or throws, so this is reached just for a variant value outside the
    // five.
    throw KokoroAneError::inputProcessingFailed("unknown variant");
}

bool KokoroAneManager::looksLikePrecomputedJapaneseIPA(std::string_view text) {
    for (char32_t scalar : platform::codePoints(text)) {
        if (!inPrecomputedIPARange(scalar)) {
            return false;
        }
    }
    return true;
}

// Punctuation alone does not count as a result: ", ." throws, while "a." is returned at its first
// character.
std::string KokoroAneManager::nonEmpty(std::string phonemes, std::string_view text) {
    for (char32_t scalar : platform::codePoints(phonemes)) {
        if (platform::isLetter(scalar)) {
            return phonemes;
        }
    }
    throw KokoroAneError::inputProcessingFailed("G2P produced no phonemes for '" + std::string(text) + "'.");
}

KokoroAneSynthesisResult KokoroAneManager::runChain(const std::string& phonemes,
                                                    std::optional<std::string> normalizedText,
                                                    std::optional<std::string> voice, float speed,
                                                    std::stop_token stop) {
    // Loading comes first because the vocabulary, voice and models are taken from the store below.
    store_->loadIfNeeded();
    const std::shared_ptr<const KokoroAneVocab> vocab = store_->vocabulary();
    // An empty string still counts as a given voice; only an absent one takes the default. The
    // copy is made under the lock, which ends with this block, before the voice pack is loaded.
    if (!voice) {
        std::lock_guard lock(mutex_);
        voice = defaultVoice_;
    }
    const std::shared_ptr<const KokoroAneVoicePack> pack = store_->voicePack(*voice);
    const std::vector<std::int32_t> ids = vocab->encode(phonemes);
    // The style is chosen by the length of the phoneme string as phonemeLength counts it, not by
    // the number of ids.
    const KokoroAneVoicePack::Slice style =
        pack->slice(static_cast<std::int64_t>(KokoroAneVocab::phonemeLength(phonemes)));
    // A model folder holding the whole acoustic model as one graph runs it in place of the stage chain.
    const std::shared_ptr<platform::Model> graph = store_->singleGraph();
    KokoroAneSynthesisResult result =
        graph ? KokoroSingleGraphSynthesizer::synthesize(ids, style.styleS, style.styleTimbre, speed, *graph,
                                                         std::move(stop))
              : KokoroAneSynthesizer::synthesize(ids, style.styleS, style.styleTimbre, speed, *store_,
                                                 std::move(stop));
    // The synthesizers receive only ids, style and speed, so the texts are added to the result
    // afterwards.
    result.normalizedText = std::move(normalizedText);
    result.phonemes = phonemes;
    return result;
}

// Returns the kept phonemizer or builds one in stages, falling back to one without a lexicon when
// a stage fails. The custom lexicon is copied under the lock so that loading and downloading can
// run without it. Two early calls may therefore both build; each uses its own, and the last one
// stored is kept.
std::shared_ptr<const KokoroAneEnglishPhonemizer> KokoroAneManager::ensureEnglishPhonemizer() {
    std::unordered_map<std::string, std::string> customLexicon;
    {
        std::lock_guard lock(mutex_);
        if (englishPhonemizer_) {
            return englishPhonemizer_;
        }
        customLexicon = englishCustomLexicon_;
    }
    // Fallbacks made when the lexicon cannot be had are not kept, so the next call tries again.
    const auto withoutLexicon = [&](std::set<std::string> punctuation) {
        // With both lexicons empty, the custom entries still apply and the fallback model has to
        // supply most other words. The custom lexicon is copied, not moved.
        return std::make_shared<const KokoroAneEnglishPhonemizer>(KokoroAneEnglishPhonemizer::Lexicon{},
                                                                  KokoroAneEnglishPhonemizer::Lexicon{},
                                                                  customLexicon, std::move(punctuation));
    };
    std::shared_ptr<const KokoroAneVocab> vocab;
    try {
        store_->loadIfNeeded();
        vocab = store_->vocabulary();
    } catch (const std::exception&) {
        logger_.warning("English lexicon unavailable (" + localizedDescription(std::current_exception()) +
                        "); using BART G2P only");
        // Without a vocabulary the allowed punctuation is unknown, so none is kept. The load
        // failure is not lost for synthesis: runChain loads again and lets the exception through.
        return withoutLexicon({});
    }
    std::set<std::string> punctuation;
    std::set<std::string> allowedTokens;
    for (const auto& [symbol, id] : vocab->map()) {
        allowedTokens.insert(symbol);
        const std::vector<char32_t> scalars = platform::codePoints(symbol);
        // Keeps single code points that are neither letter, number nor white space: "," goes in,
        // while "a", "1" and a space stay out. Symbols of several code points count as allowed
        // tokens only.
        if (scalars.size() == 1 && !platform::isLetter(scalars[0]) && !platform::characterIsNumber(symbol) &&
            !platform::isWhitespace(scalars[0])) {
            punctuation.insert(symbol);
        }
    }
    const std::optional<std::filesystem::path> folder =
        KokoroAneResourceDownloader::ensureEnglishLexicon(std::nullopt);
    if (!folder) {
        // The vocabulary did load in this case, so punctuation is kept although the lexicon is
        // missing.
        return withoutLexicon(std::move(punctuation));
    }
    try {
        englishLexiconCache_.ensureLoaded(*folder, allowedTokens);
    } catch (const std::exception&) {
        logger_.warning("English lexicon unavailable (" + localizedDescription(std::current_exception()) +
                        "); using BART G2P only");
        return withoutLexicon(std::move(punctuation));
    }
    LexiconAssetCache::Lexicons lexicons = englishLexiconCache_.lexicons();
    auto phonemizer = std::make_shared<const KokoroAneEnglishPhonemizer>(
        std::move(lexicons.word), std::move(lexicons.caseSensitive), customLexicon, std::move(punctuation));
    std::lock_guard lock(mutex_);
    englishPhonemizer_ = phonemizer;
    return phonemizer;
}

// Any standard exception of the WAV encoder becomes audioConversionFailed with its description.
// Synthesis errors keep their own type, because the result is computed before this is called.
std::vector<std::uint8_t> KokoroAneManager::wavBytes(const KokoroAneSynthesisResult& result) const {
    try {
        return AudioWAV::data(result.samples, static_cast<double>(result.sampleRate), false);
    } catch (const std::exception&) {
        throw KokoroAneError::audioConversionFailed(localizedDescription(std::current_exception()));
    }
}

} // namespace sonqua
