#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Sonqua/TTS/Shared/LexiconAssetCache.h"

namespace sonqua {

// English text to the phoneme string the Kokoro vocabulary encodes: one group of phonemes per word,
// words separated by single spaces, allowed punctuation glued to the word before it. Each word goes
// through the caller's custom lexicon, the letter-name overrides, the pronunciation lexicon (exact case,
// then lower case), short all-capital words spelt out, possessives and hyphenated compounds, and last the
// caller's fallback. Immutable; any thread may phonemize.
class KokoroAneEnglishPhonemizer {
public:
    using Lexicon = LexiconAssetCache::Lexicon;
    // A word key to its phoneme tokens; nothing (or no token) when it has no pronunciation. May throw.
    using Fallback = std::function<std::optional<std::vector<std::string>>(const std::string& key)>;

    // `caseSensitiveWordToPhonemes` also names the letters (the key "A" and so on) for spelling words
    // out; the custom lexicon's phoneme strings are used as they are; `allowedPunctuation` holds the
    // one-character punctuation the output may keep.
    KokoroAneEnglishPhonemizer(Lexicon wordToPhonemes, Lexicon caseSensitiveWordToPhonemes,
                               std::unordered_map<std::string, std::string> customLexicon,
                               std::set<std::string> allowedPunctuation);

    // Throws KokoroAneError inputProcessingFailed "(empty input)" for text that is only white space, and
    // "produced no phonemes for input '<text>'" when nothing of it resolves; an error of the fallback ends
    // the call with that error.
    std::string phonemize(std::string_view text, const Fallback& fallback) const;

private:
    std::optional<std::string> resolveWord(const std::string& word, bool allowFallback,
                                           const Fallback& fallback) const;
    std::optional<std::string> customEntry(const std::string& word) const;
    std::optional<std::string> lookupMisakiWord(const std::string& word) const;
    std::optional<std::string> spellAsLetterNames(std::string_view word) const;
    std::optional<std::string> resolveWholeCompoundPossessive(const std::string& word,
                                                              const std::string& lowered) const;
    std::optional<std::string> resolveHyphenatedCompound(const std::string& word, bool allowFallback,
                                                         const Fallback& fallback) const;
    std::optional<std::string> resolvePossessive(const std::string& word, const std::string& lowered,
                                                 const Fallback& fallback) const;

    Lexicon wordToPhonemes_;
    Lexicon caseSensitiveWordToPhonemes_;
    std::unordered_map<std::string, std::string> customLexicon_;
    std::set<std::string> allowedPunctuation_;
};

} // namespace sonqua
