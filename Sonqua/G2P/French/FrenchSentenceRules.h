#pragma once

#include "Sonqua/G2P/French/FrenchTokenizer.h"
#include "Sonqua/G2P/French/FrenchWordPronunciation.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The rules around each French word of a sentence: stress by word class and the next token, fixed
// phrases, spelled acronyms, elided prefixes, hyphenated compounds and liaison.
namespace sonqua::FrenchPhonology {

// Function words are unstressed (or take secondary stress) unless a pause mark follows them.
Stress stressFor(const std::string& stressKey, std::string_view nextToken);

// The number of tokens a fixed phrase starting at `start` takes, and its phonemes.
std::optional<std::pair<std::size_t, std::string>> matchPhrase(const std::vector<Token>& tokens,
                                                               std::size_t start);

// An all-capital word of a single letter (not "A" or "Y") or of two to five consonants.
bool isSpelledAcronym(std::string_view word);
std::string spell(std::string_view lowerWord);

struct Elision {
    std::string prefixPhonemes; // raw, empty when there is no elided prefix
    std::string remainingWord;
    std::string stressKey;
};
// `lower` without its trailing apostrophes; `endedWithApostrophe` says whether it had any.
Elision applyElision(const std::string& lower, bool endedWithApostrophe,
                     const std::function<bool(const std::string&)>& isLexiconEntry);

// A primary-stressed word with hyphens, pronounced part by part with its clitics.
WordPhonemes compoundPhonemes(const std::string& word, const Lookup& lookup);

bool startsWithVowel(std::string_view phonemes);
// The word's latent final consonant sounded before a vowel.
std::string applyLiaison(std::string_view word, std::string_view phonemes);

} // namespace sonqua::FrenchPhonology
