#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// One French word's phonemes in the French lexicon's notation: looking the word up, splitting a
// compound that the lookup does not know, placing the stress mark, and bringing pronunciations from
// other sources (overrides, the fallback model, elided prefixes) into that notation.
namespace sonqua::FrenchPhonology {

// An entry of the French lexicon, already in the output notation.
struct LexiconEntry {
    std::string phonemes;
    bool hAspire = false;
    bool operator==(const LexiconEntry&) const = default;
};

// A pronunciation from another source, still to be mapped; a leading "ʼ" marks an aspirated h.
struct RawPronunciation {
    std::string phonemes;
    bool operator==(const RawPronunciation&) const = default;
};

using Pronunciation = std::variant<LexiconEntry, RawPronunciation>;
using Lookup = std::function<std::optional<Pronunciation>(const std::string&)>;

enum class Stress { primary, secondary, none };

struct WordPhonemes {
    std::string phonemes;
    bool hAspire = false;
    bool operator==(const WordPhonemes&) const = default;
};

// Phoneme strings are worked on as Unicode scalars: a nasal vowel is two, a stress mark one.
std::u32string scalarsOf(std::string_view text);
std::string textOf(const std::u32string& scalars);

// The scalar classes the stress and rewriting rules test ("j" and "w" count as consonants).
bool isVowel(char32_t scalar);
bool isConsonant(char32_t scalar);
bool isOnsetSecond(char32_t scalar);

// The index of the vowel that carries the stress (the last vowel, avoiding a final schwa), or -1.
int lastVowelIndex(const std::u32string& scalars);
// The mark inserted before the stressed vowel; existing marks are kept.
std::string addStress(std::string_view phonemes, Stress stress);
std::string stripStress(std::string_view phonemes);

// The word (lower-case) through the lookup; an unknown word with hyphens or apostrophes is pronounced
// as its known parts joined, with one stress mark; an unknown word otherwise has no phonemes.
WordPhonemes wordPhonemes(const std::string& word, Stress stress, const Lookup& lookup);

// Rewrites a pronunciation from another source into the lexicon's notation, guided by the written
// word (lower-case; empty for an elided prefix, which leaves every word-based rule inert).
std::string mapToEspeak(std::string_view phonemes, std::string_view word);

} // namespace sonqua::FrenchPhonology
