/*
 * Turns a lower-case French word into phonemes with a stress mark. The lookup comes first: a
 * lexicon entry is at most restressed, a raw pronunciation is rewritten by mapToEspeak, and an
 * unknown compound is rebuilt from its parts. The rewriting steps use UTF-8 text for patterns and
 * Unicode scalars where positions count, and each step reads what the earlier ones left. Stress
 * goes in last, because a mark between two phonemes would hide them from the rules that test
 * neighbours.
 */
#include "Sonqua/G2P/French/FrenchWordPronunciation.h"

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/RegularExpression.h"

#include <algorithm>

namespace sonqua::FrenchPhonology {

namespace {

constexpr char32_t primaryMark = U'\u02C8';
constexpr char32_t secondaryMark = U'\u02CC';
constexpr char32_t combiningTilde = U'\u0303';

bool setHas(std::u32string_view set, char32_t scalar) {
    return set.find(scalar) != std::u32string_view::npos;
}

// The search resumes behind the inserted text, so a replacement is not scanned again. `from` must
// not be empty, since an empty one matches at every position and the loop would not end.
std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

bool hasMatch(const platform::RegularExpression& pattern, std::string_view text) {
    return !pattern.matches(text).empty();
}

std::string replacedByPattern(const platform::RegularExpression& pattern, std::string_view text,
                              const std::string& replacement) {
    return pattern.replacingMatches(text, [&](const platform::RegexMatch&) { return replacement; });
}

// A written b before a voiceless consonant is voiced in speech too: the first p before t, s or k.
std::string voiceWrittenB(std::string phonemes, std::string_view word) {
    static const platform::RegularExpression writtenB("b[tsc]");
    static const platform::RegularExpression voicelessP("p(?=[tsk])");
    if (!hasMatch(writtenB, word)) {
        return phonemes;
    }
    // For "absent", "apsɑ̃" becomes "absɑ̃"; the lookahead keeps the s out of the replaced range.
    auto found = voicelessP.matches(phonemes);
    if (!found.empty()) {
        phonemes.replace(found.front().begin, found.front().end - found.front().begin, "b");
    }
    return phonemes;
}

// "petit" read as "pti" keeps the schwa of its first syllable.
void restoreFirstSyllableSchwa(std::u32string& phonemes, const std::u32string& word) {
    // The word must begin with consonant, e, consonant, and the third letter may not be s, x or z.
    // An empty word stops here too.
    if (phonemes.size() < 2 || word.size() < 3 || word[1] != U'e' || setHas(U"aeiouy", word[0]) ||
        setHas(U"aeiouysxz", word[2])) {
        return;
    }
    // A doubled consonant after the e, as in "terrain", rules the schwa out. The size test keeps
    // word[3] in range.
    if (word.size() != 3 && word[2] == word[3]) {
        return;
    }
    // Two leading consonants show that the vowel is gone: "pti" becomes "pəti". A second ʁ, l or j
    // is left alone, because it can share an onset with the first.
    if (isConsonant(phonemes[0]) && isConsonant(phonemes[1]) && !isOnsetSecond(phonemes[1])) {
        phonemes.insert(1, 1, U'ə');
    }
}

// An "e" before a written double consonant is open.
void openEBeforeDoubleConsonant(std::u32string& phonemes, std::string_view word) {
    static const platform::RegularExpression doubled("e(ll|ss|tt|nn|mm|rr)");
    for (const auto& match : doubled.matches(word)) {
        std::u32string letters = scalarsOf(*match.groups.at(0));
        // Written rr sounds as ʁ, while the other letters stand for themselves, so "teʁ" for
        // "terre" becomes "tɛʁ".
        char32_t consonant = letters == U"rr" ? U'ʁ' : letters[0];
        std::u32string closed = {U'e', consonant};
        auto at = phonemes.find(closed);
        // Only the first match changes. If the same double occurs twice, the second round finds
        // the next pair, since the first now holds ɛ.
        if (at != std::u32string::npos) {
            phonemes[at] = U'ɛ';
        }
    }
}

// Mid vowels by their place: œ before the stressed vowel closes to ø, ɔ in an open syllable to o.
void adjustMidVowels(std::u32string& phonemes, std::string_view word, const std::u32string& wordScalars) {
    static const platform::RegularExpression oDouble("o(mm|nn|pp|ll|tt|rr|ff|cc)");
    // Computed once: the loop swaps vowels for vowels and keeps the length, so this index stays
    // valid.
    const int last = lastVowelIndex(phonemes);
    const bool doubledAfterO = hasMatch(oDouble, word);
    const bool wordHasOe = wordScalars.find(U'œ') != std::u32string::npos;
    for (std::size_t i = 0; i < phonemes.size(); ++i) {
        // A nasal vowel is its base plus a combining tilde; changing the base of ɔ̃ would make a
        // different vowel.
        const bool nasal = i + 1 < phonemes.size() && phonemes[i + 1] == combiningTilde;
        if (nasal) {
            continue;
        }
        const int index = static_cast<int>(i);
        if (phonemes[i] == U'œ') {
            if (index < last) {
                phonemes[i] = U'ø';
            } else if (i + 1 < phonemes.size() && setHas(U"vptb", phonemes[i + 1]) && !wordHasOe) {
                // Here œ is the stressed vowel or comes after it. A written œ blocks the change,
                // so "œuvre" keeps "œvʁ" although v follows.
                phonemes[i] = U'ø';
            }
        } else if (phonemes[i] == U'ɔ' && index < last) {
            // Two consonants close the syllable unless the second is ʁ, l or j. "pɔʁte" therefore
            // keeps ɔ, while "pʁɔblɛm" becomes "pʁoblɛm".
            const bool closed = i + 2 < phonemes.size() && isConsonant(phonemes[i + 1]) &&
                                isConsonant(phonemes[i + 2]) && !isOnsetSecond(phonemes[i + 2]);
            if (!closed && !doubledAfterO) {
                phonemes[i] = U'o';
            }
        }
    }
}

// Vowel, consonant, schwa, consonant, vowel loses the schwa.
void dropMedialSchwas(std::u32string& phonemes) {
    if (phonemes.size() < 5) {
        return;
    }
    // The bounds keep i - 2 and i + 2 in range. "samədi" becomes "samdi", but after a nasal vowel
    // the scalar at i - 2 is the tilde, not a vowel, so the schwa stays.
    for (std::size_t i = 2; i + 2 < phonemes.size(); ++i) {
        if (phonemes[i] == U'ə' && isConsonant(phonemes[i - 1]) && isConsonant(phonemes[i + 1]) &&
            isVowel(phonemes[i - 2]) && isVowel(phonemes[i + 2])) {
            // Now i names the consonant that followed the schwa, so the increment skips no
            // candidate.
            phonemes.erase(i, 1);
        }
    }
}

std::string rewritePalatalsAndGlides(std::string phonemes) {
    static const platform::RegularExpression medialPalatal("ɲ(?!$)");
    static const platform::RegularExpression finalPalatal("(?<=[aeɛ])ɲ$");
    // "kʁije" becomes "kʁie". The class lists only the script ɡ, so plain g must already have been
    // replaced.
    static const platform::RegularExpression glideAfterCluster("(?<=[bdfɡkpstv][lʁ])ij(?=[aeiouyøœɛɔɑə])");
    phonemes = replacedByPattern(medialPalatal, phonemes, "nj");
    phonemes = replacedByPattern(finalPalatal, phonemes, "nj");
    return replacedByPattern(glideAfterCluster, phonemes, "i");
}

// A written circumflex on the last o or u lengthens it.
std::string lengthenCircumflexVowel(std::string_view phonemes, std::string_view word) {
    // Only consonants and a final e or s may follow the circumflex: "côte" matches, "hôpital" does
    // not. "kot" then becomes "koːt".
    static const platform::RegularExpression circumflex("[ôû][^aeiouyéèêàâîôû]*e?s?$");
    if (!hasMatch(circumflex, word)) {
        return std::string(phonemes);
    }
    std::u32string scalars = scalarsOf(phonemes);
    const int last = lastVowelIndex(scalars);
    if (last >= 0 && (scalars[last] == U'o' || scalars[last] == U'y')) {
        scalars.insert(static_cast<std::size_t>(last) + 1, 1, U'ː');
    }
    return textOf(scalars);
}

} // namespace

std::u32string scalarsOf(std::string_view text) {
    auto points = platform::codePoints(text);
    return std::u32string(points.begin(), points.end());
}

std::string textOf(const std::u32string& scalars) {
    std::string text;
    for (char32_t scalar : scalars) {
        platform::appendUtf8(text, scalar);
    }
    return text;
}

bool isVowel(char32_t scalar) {
    return setHas(U"aeiouyøœɛɔɑəɜ", scalar);
}

bool isConsonant(char32_t scalar) {
    return setHas(U"bdfɡklmnpstvzʃʒʁjwɲŋ", scalar);
}

bool isOnsetSecond(char32_t scalar) {
    return setHas(U"ʁlj", scalar);
}

int lastVowelIndex(const std::u32string& scalars) {
    for (int i = static_cast<int>(scalars.size()) - 1; i >= 0; --i) {
        if (!isVowel(scalars[i])) {
            continue;
        }
        if (scalars[i] != U'ə') {
            return i;
        }
        // A final schwa yields to the vowel before it, so "tablə" gives 1; a schwa that is the
        // only vowel, as in "lə", keeps the stress.
        for (int earlier = i - 1; earlier >= 0; --earlier) {
            if (isVowel(scalars[earlier])) {
                return earlier;
            }
        }
        return i;
    }
    return -1;
}

std::string addStress(std::string_view phonemes, Stress stress) {
    if (stress == Stress::none) {
        return std::string(phonemes);
    }
    std::u32string scalars = scalarsOf(phonemes);
    const int vowel = lastVowelIndex(scalars);
    if (vowel < 0) {
        return std::string(phonemes);
    }
    // The mark stands directly before the vowel, not before the syllable: "paʁi" becomes "paʁˈi".
    scalars.insert(static_cast<std::size_t>(vowel), 1,
                   stress == Stress::primary ? primaryMark : secondaryMark);
    return textOf(scalars);
}

std::string stripStress(std::string_view phonemes) {
    std::u32string scalars = scalarsOf(phonemes);
    std::erase_if(scalars, [](char32_t scalar) { return scalar == primaryMark || scalar == secondaryMark; });
    return textOf(scalars);
}

WordPhonemes wordPhonemes(const std::string& word, Stress stress, const Lookup& lookup) {
    auto found = lookup(word);
    if (!found) {
        if (word.find_first_of("-'") == std::string::npos) {
            return {};
        }
        std::string joined;
        std::size_t start = 0;
        while (start <= word.size()) {
            std::size_t end = word.find_first_of("-'", start);
            if (end == std::string::npos) {
                end = word.size();
            }
            if (end > start) {
                // Parts are fetched unstressed so that the joined word gets a single mark. A part
                // holds no joiner, so the recursion goes one level deep, and an unknown part adds
                // nothing.
                joined += wordPhonemes(word.substr(start, end - start), Stress::none, lookup).phonemes;
            }
            start = end + 1;
        }
        return {addStress(joined, stress), false};
    }
    if (const auto* raw = std::get_if<RawPronunciation>(&*found)) {
        // Read the aspirated h before mapping, because mapToEspeak removes every "ʼ".
        const bool hAspire = raw->phonemes.starts_with("\u02BC");
        return {addStress(mapToEspeak(raw->phonemes, word), stress), hAspire};
    }
    const auto& entry = std::get<LexiconEntry>(*found);
    // An entry with its own primary mark keeps that placement. Otherwise old marks are stripped
    // first, so that addStress does not add a second one.
    if (stress == Stress::primary && entry.phonemes.find("\u02C8") != std::string::npos) {
        return {entry.phonemes, entry.hAspire};
    }
    return {addStress(stripStress(entry.phonemes), stress), entry.hAspire};
}

std::string mapToEspeak(std::string_view phonemes, std::string_view word) {
    std::string text(phonemes);
    // These replacements come first because the later classes and patterns know only ɡ, and a
    // leftover "ʼ" or tie would separate neighbouring phonemes.
    text = replacedAll(std::move(text), "g", "\u0261");
    text = replacedAll(std::move(text), "\u0265", "y");
    text = replacedAll(std::move(text), "\u02BC", "");
    text = replacedAll(std::move(text), "\u203F", "");
    text = voiceWrittenB(std::move(text), word);

    const std::u32string wordScalars = scalarsOf(word);
    std::u32string scalars = scalarsOf(text);
    restoreFirstSyllableSchwa(scalars, wordScalars);
    openEBeforeDoubleConsonant(scalars, word);
    adjustMidVowels(scalars, word, wordScalars);
    // Must follow adjustMidVowels: "ɔtəme" has an open first syllable and ends as "otme", whereas
    // dropping the schwa first would close it and keep ɔ.
    dropMedialSchwas(scalars);
    text = rewritePalatalsAndGlides(textOf(scalars));
    return lengthenCircumflexVowel(text, word);
}

} // namespace sonqua::FrenchPhonology
