/*
 * Answers character questions by decoding the first scalar of a grapheme cluster and testing one
 * Unicode property on it. The four predicates share that path, and the whole-text search applies
 * two of them to each cluster unless the text is pure ASCII.
 */
#include "Sonqua/Vocabulary/Internal/RescorerCharacters.h"

#include <algorithm>
#include <optional>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/UnicodeProperties.h"

namespace sonqua::rescorer_characters {

namespace {

std::optional<char32_t> firstScalarOf(std::string_view character) {
    // A UTF-8 scalar takes at most four bytes, so the first one fits whole however long the
    // cluster is. The cut may fall inside a later scalar, but only the front one is used.
    const std::vector<char32_t> scalars = platform::codePoints(character.substr(0, 4));
    if (scalars.empty()) {
        return std::nullopt;
    }
    return scalars.front();
}

template <typename Property> bool firstScalarHas(std::string_view character, Property property) {
    const std::optional<char32_t> first = firstScalarOf(character);
    return first && property(*first);
}

} // namespace

bool isLetter(std::string_view character) {
    return firstScalarHas(character, platform::isAlphabetic);
}

bool isNumber(std::string_view character) {
    return firstScalarHas(character, platform::hasNumericType);
}

bool isUppercase(std::string_view character) {
    return firstScalarHas(character, platform::isUppercase);
}

bool isLowercase(std::string_view character) {
    return firstScalarHas(character, platform::isLowercase);
}

bool containsLetterOrNumber(std::string_view text) {
    // In ASCII every byte is a character of its own (CR LF is one, led by a non-letter), and
    // only the letters and digits are alphabetic or numeric.
    if (platform::isASCII(text)) {
        return std::ranges::any_of(text, platform::isASCIIAlphanumeric);
    }
    // Goes by clusters rather than scalars, so a letter or digit that is not the first scalar of
    // its cluster does not count.
    for (const std::string& character : platform::graphemes(text)) {
        if (isLetter(character) || isNumber(character)) {
            return true;
        }
    }
    return false;
}

} // namespace sonqua::rescorer_characters
