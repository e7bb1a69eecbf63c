#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Sonqua/Shared/StringUtils.h"

namespace sonqua {

class CustomVocabularyTerm;
struct CustomVocabularyContext;

// The normalized text of a term or one of its aliases.
struct NormalizedForm {
    // Never empty.
    std::string normalized;
    // Pieces between single spaces.
    int wordCount = 0;
    // Absent for the term's own text; for an alias, the alias as the vocabulary writes it.
    std::optional<std::string> matchedAlias;

    friend bool operator==(const NormalizedForm&, const NormalizedForm&) = default;
};

// How the vocabulary rescorer compares words with terms. Text is compared in user-perceived
// characters (grapheme clusters) after root-locale full lower-casing, characters being equal when
// canonically equivalent. Pure functions, safe on any thread.
class RescorerText {
public:
    // Lower-cased; letters, marks, numbers, "'" and "-" kept; runs of spaces, tabs and line feeds
    // become one space; everything else is dropped without separating its neighbours ("a.b" gives
    // "ab"). No space at either end. The result is in NFC, so equal normalized texts are equal
    // bytes.
    static std::string normalizeForSimilarity(std::string_view text);
    // 1 − edit distance ÷ the longer character count, of the lower-cased texts; 1 for two empty
    // texts.
    static float stringSimilarity(std::string_view first, std::string_view second);
    // The same for texts prepared once by similarityText, for a pass comparing each with many.
    static float stringSimilarity(const StringUtils::CanonicalText& first,
                                  const StringUtils::CanonicalText& second);
    static StringUtils::CanonicalText similarityText(std::string_view text);
    // The term's own form, then one per alias, leaving out empty ones and any that normalizes
    // like an earlier one.
    static std::vector<NormalizedForm> normalizedForms(std::string_view canonicalTerm,
                                                       const std::vector<std::string>& aliases);
    // The forms of a term with the aliases of every vocabulary term that differs from it only in
    // letter case, then its own.
    static std::vector<NormalizedForm> buildNormalizedForms(const CustomVocabularyTerm& term,
                                                            const CustomVocabularyContext& vocabulary);
    // Every non-empty normalized text and alias of the vocabulary.
    static std::unordered_set<std::string>
    buildVocabularyNormalizedSet(const CustomVocabularyContext& vocabulary);
    // The replacement with its first character upper-cased when the original word begins with an
    // upper-case character and the replacement with a lower-case one; otherwise unchanged.
    static std::string preserveCapitalization(std::string_view original, std::string_view replacement);
};

} // namespace sonqua
