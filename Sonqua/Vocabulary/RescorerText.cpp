/*
 * Prepares transcript words and vocabulary terms for comparison and scores how alike they are.
 * There are two separate preparations: normalization, which drops punctuation and serves for forms
 * and set lookups, and plain lower-casing, which the similarity score uses and which keeps
 * punctuation. Forms are built from a term and its aliases by normalizing each and dropping
 * repeats. Capitalization is carried over separately, on the unnormalized replacement.
 */
#include "Sonqua/Vocabulary/RescorerText.h"

#include <algorithm>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/UnicodeNormalization.h"
#include "Sonqua/Shared/StringUtils.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "Sonqua/Vocabulary/Internal/RescorerCharacters.h"

namespace sonqua {

namespace {

bool isRetainedForSimilarity(char32_t codePoint) {
    return platform::isAlphanumeric(codePoint) || codePoint == U'\'' || codePoint == U'-';
}

// Counting bytes is enough, as the space byte never occurs inside a multi-byte UTF-8 sequence.
int nonEmptyPieceCount(std::string_view text) {
    int count = 0;
    bool inPiece = false;
    for (char byte : text) {
        if (byte == ' ') {
            inPiece = false;
        } else if (!inPiece) {
            inPiece = true;
            ++count;
        }
    }
    return count;
}

} // namespace

std::string RescorerText::normalizeForSimilarity(std::string_view text) {
    std::string normalized;
    // Starts as true so that leading white space adds nothing. " Foo,  Bar " gives "foo", loses
    // the comma, gets one space for the two, then "bar" and one space that is removed at the end.
    bool lastWasSpace = true;
    for (char32_t codePoint : platform::codePoints(platform::lowercased(text))) {
        if (isRetainedForSimilarity(codePoint)) {
            platform::appendUtf8(normalized, codePoint);
            lastWasSpace = false;
        } else if (codePoint == U' ' || codePoint == U'\t' || codePoint == U'\n') {
            if (!lastWasSpace && !normalized.empty()) {
                normalized += ' ';
            }
            lastWasSpace = true;
        }
        // Any other scalar (a carriage return, a no-break space, punctuation) goes without a trace.
    }
    // Runs have already shrunk to one space, so removing a single one is enough.
    if (normalized.ends_with(' ')) {
        normalized.pop_back();
    }
    // Composition comes last because the filter works scalar by scalar and may bring together
    // scalars that were apart.
    return platform::normalized(normalized, platform::NormalizationForm::nfc);
}

float RescorerText::stringSimilarity(std::string_view first, std::string_view second) {
    return stringSimilarity(similarityText(first), similarityText(second));
}

float RescorerText::stringSimilarity(const StringUtils::CanonicalText& first,
                                     const StringUtils::CanonicalText& second) {
    // Lengths in user-perceived characters, as the edit distance counts them.
    const std::size_t length = std::max(first.size(), second.size());
    // Also keeps the division below from having a zero divisor.
    if (length == 0) {
        return 1.0f;
    }
    const int distance = StringUtils::levenshteinDistance(first, second);
    // The distance is never more than the longer length, so the result stays between 0 and 1.
    // "kitten" and "sitting" are 3 edits apart with a longer length of 7, which gives 1 - 3/7,
    // about 0.57.
    return 1.0f - static_cast<float>(distance) / static_cast<float>(length);
}

StringUtils::CanonicalText RescorerText::similarityText(std::string_view text) {
    return StringUtils::CanonicalText(platform::lowercased(text));
}

std::vector<NormalizedForm> RescorerText::normalizedForms(std::string_view canonicalTerm,
                                                          const std::vector<std::string>& aliases) {
    std::vector<NormalizedForm> forms;
    std::unordered_set<std::string> seen;
    const auto add = [&](std::string_view text, std::optional<std::string> alias) {
        std::string normalized = normalizeForSimilarity(text);
        // The first text with a given normalized form wins. As the term itself is added first, an
        // alias that normalizes like it adds no form, and the term's form keeps no alias.
        if (normalized.empty() || !seen.insert(normalized).second) {
            return;
        }
        // Counted before the text is moved into the form.
        const int wordCount = nonEmptyPieceCount(normalized);
        forms.push_back(
            {.normalized = std::move(normalized), .wordCount = wordCount, .matchedAlias = std::move(alias)});
    };
    add(canonicalTerm, std::nullopt);
    for (const std::string& alias : aliases) {
        add(alias, alias);
    }
    return forms;
}

std::vector<NormalizedForm> RescorerText::buildNormalizedForms(const CustomVocabularyTerm& term,
                                                               const CustomVocabularyContext& vocabulary) {
    // Aliases given to entries that differ from this term only in letter case count for it too.
    std::vector<std::string> aliases;
    // If the term is itself in the vocabulary, its aliases are collected here and again below;
    // normalizedForms drops the repeats. Order matters where two aliases normalize alike, because
    // the spelling collected first is the one reported as matched.
    for (const CustomVocabularyTerm& other : vocabulary.terms) {
        if (other.textLowercased() == term.textLowercased() && other.aliases()) {
            aliases.insert(aliases.end(), other.aliases()->begin(), other.aliases()->end());
        }
    }
    if (term.aliases()) {
        aliases.insert(aliases.end(), term.aliases()->begin(), term.aliases()->end());
    }
    return normalizedForms(term.text(), aliases);
}

std::unordered_set<std::string>
RescorerText::buildVocabularyNormalizedSet(const CustomVocabularyContext& vocabulary) {
    std::unordered_set<std::string> normalizedTexts;
    const auto insert = [&](std::string_view text) {
        // Texts made up only of dropped characters, such as "...", normalize to nothing and are
        // left out.
        if (std::string normalized = normalizeForSimilarity(text); !normalized.empty()) {
            normalizedTexts.insert(std::move(normalized));
        }
    };
    for (const CustomVocabularyTerm& term : vocabulary.terms) {
        insert(term.text());
        if (term.aliases()) {
            std::ranges::for_each(*term.aliases(), insert);
        }
    }
    return normalizedTexts;
}

std::string RescorerText::preserveCapitalization(std::string_view original, std::string_view replacement) {
    const std::string_view replacementFirst = platform::firstGrapheme(replacement);
    // With the original "Paris", "london" becomes "London", while "3d" stays as it is because a
    // digit is not lower-case. An upper-case replacement is never lowered to suit a lower-case
    // original.
    if (original.empty() || replacementFirst.empty() ||
        !rescorer_characters::isUppercase(platform::firstGrapheme(original)) ||
        !rescorer_characters::isLowercase(replacementFirst)) {
        return std::string(replacement);
    }
    return platform::uppercasedFirstCharacter(replacement);
}

} // namespace sonqua
