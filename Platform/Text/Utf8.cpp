/*
 * Converts between UTF-8 and code points, in one direction for a whole text and in the other for
 * one code point appended to a string. Both replace what is not valid with the replacement
 * character instead of failing.
 */
#include "Platform/Text/Utf8.h"

#include <cstddef>
#include <cstdint>

#include <unicode/utf8.h>

namespace platform {

std::vector<char32_t> codePoints(std::string_view utf8) {
    std::vector<char32_t> result;
    // A code point takes at least one byte, so the byte count is an upper bound and the vector
    // never regrows.
    result.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::ptrdiff_t>(utf8.size());
    std::ptrdiff_t index = 0;
    while (index < length) {
        UChar32 codePoint = 0;
        // Advances `index` past what it read, and sets a negative code point for an ill-formed
        // sequence.
        U8_NEXT(bytes, index, length, codePoint);
        result.push_back(codePoint < 0 ? replacementCharacter : static_cast<char32_t>(codePoint));
    }
    return result;
}

void appendUtf8(std::string& utf8, char32_t codePoint) {
    // Surrogates and values beyond U+10FFFF have no UTF-8 form.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        codePoint = replacementCharacter;
    }
    if (codePoint < 0x80) {
        utf8.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        utf8.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        utf8.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        // The lead byte takes the top bits and each following byte six more: U+20AC becomes E2 82
        // AC.
        utf8.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        utf8.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        utf8.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        utf8.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

} // namespace platform
