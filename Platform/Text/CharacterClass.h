#pragma once

// Unicode properties of single code points. Values that are not code points (beyond
// U+10FFFF) belong to no class.

namespace platform {

// General category L (Lu, Ll, Lt, Lm, Lo).
bool isLetter(char32_t codePoint);
// Decimal digits of any script: general category Nd.
bool isDigit(char32_t codePoint);
// The White_Space property: spaces, tabs and line terminators (U+0085, U+2028 included).
bool isWhitespace(char32_t codePoint);
// General category P (connector, dash, open, close, initial, final, other).
bool isPunctuation(char32_t codePoint);
// General category S (math, currency, modifier, other).
bool isSymbol(char32_t codePoint);
// General category Zs: U+0020, U+00A0, U+1680, U+2000-U+200A, U+202F, U+205F and U+3000.
bool isSpaceSeparator(char32_t codePoint);
// Letters, marks and numbers (general categories L, M and N): the alphanumerics that
// vocabulary and word matching are defined by, wider than letters and digits.
bool isAlphanumeric(char32_t codePoint);
// The Uppercase and Lowercase properties.
bool isUppercase(char32_t codePoint);
bool isLowercase(char32_t codePoint);
// The Emoji and Emoji_Presentation properties. Emoji is wider than pictographs: the digits, "#", "*",
// "©" and "®" carry it too; Emoji_Presentation marks those drawn as emoji without a variation selector.
bool isEmoji(char32_t codePoint);
bool isEmojiPresentation(char32_t codePoint);
// The typewriter apostrophe and the right single quotation mark that stands for it in typeset text.
constexpr bool isApostrophe(char32_t codePoint) {
    return codePoint == U'\'' || codePoint == U'\u2019';
}

} // namespace platform
