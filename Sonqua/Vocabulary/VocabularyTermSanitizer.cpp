/*
 * Checks a vocabulary text and returns it with its warnings, cleaned where needed. Control
 * characters come first, since only they change the text; the later checks read the cleaned text,
 * so a removed line break is not reported as unusual.
 */
#include "Sonqua/Vocabulary/VocabularyTermSanitizer.h"

#include <algorithm>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/DiacriticFolding.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/UnicodeNormalization.h"
#include "Platform/Text/UnicodeProperties.h"

namespace sonqua {

namespace {

using platform::GeneralCategory;

// The tab and the line breaks are control characters too, so a single tab is enough to start the
// cleaning.
bool isControlScalar(char32_t codePoint) {
    const GeneralCategory category = platform::generalCategory(codePoint);
    return category == GeneralCategory::control || category == GeneralCategory::format;
}

// Letters, marks, horizontal white space (Zs and the tab), "-" and "'".
bool isUsualTermScalar(char32_t codePoint) {
    if (codePoint == U'\t' || codePoint == U'-' || codePoint == U'\'') {
        return true;
    }
    return platform::isLetter(codePoint) || platform::isMark(codePoint) ||
           platform::generalCategory(codePoint) == GeneralCategory::spaceSeparator;
}

// Every character kept but white space and line breaks, of which only the plain space stays.
// A character counts as white space by its first scalar (line breaks all have White_Space).
std::string withoutNonSpaceWhitespace(std::string_view text) {
    std::string kept;
    for (const std::string& character : platform::graphemes(text)) {
        const char32_t first = platform::codePoints(character).front();
        // The whole character is compared, so a space that carries a combining mark goes, mark and
        // all.
        if (character == " " || !platform::isWhitespace(first)) {
            kept += character;
        }
    }
    return kept;
}

} // namespace

SanitizedVocabularyTerm sanitizeVocabularyTerm(std::string_view text) {
    SanitizedVocabularyTerm result{.sanitized = std::string(text), .warnings = {}};
    std::vector<char32_t> scalars = platform::codePoints(result.sanitized);
    if (std::ranges::any_of(scalars, isControlScalar)) {
        result.warnings.emplace_back("contains control characters");
        // Control characters that are not white space stay: a zero-width joiner is kept and later
        // counts as unusual.
        result.sanitized = withoutNonSpaceWhitespace(result.sanitized);
        scalars = platform::codePoints(result.sanitized);
    }
    // Canonical equivalence keeps a mere change between composed and decomposed forms from passing
    // for a diacritic.
    if (!platform::canonicallyEquivalent(platform::foldingDiacritics(result.sanitized), result.sanitized)) {
        result.warnings.emplace_back("contains diacritics - consider adding ASCII alias");
    }
    if (std::ranges::any_of(scalars, platform::isDigit)) {
        result.warnings.emplace_back("contains numbers");
    }
    // Digits are not in the usual set, so "B2" gets this warning as well as the one for numbers.
    if (!std::ranges::all_of(scalars, isUsualTermScalar)) {
        result.warnings.emplace_back("contains unusual characters");
    }
    return result;
}

} // namespace sonqua
