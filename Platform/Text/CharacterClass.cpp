#include "Platform/Text/CharacterClass.h"

#include <cstdint>

#include <unicode/uchar.h>

namespace platform {

namespace {

// ICU takes signed code points; values above U+10FFFF would turn negative or be
// out of its tables, so they are rejected before the lookup.
bool isCodePoint(char32_t codePoint) {
    return codePoint <= 0x10FFFF;
}

UChar32 asUChar32(char32_t codePoint) {
    return static_cast<UChar32>(codePoint);
}

bool inCategories(char32_t codePoint, std::uint32_t mask) {
    return isCodePoint(codePoint) && (U_GET_GC_MASK(asUChar32(codePoint)) & mask) != 0;
}

} // namespace

bool isLetter(char32_t codePoint) {
    return inCategories(codePoint, U_GC_L_MASK);
}

bool isDigit(char32_t codePoint) {
    return inCategories(codePoint, U_GC_ND_MASK);
}

bool isWhitespace(char32_t codePoint) {
    // Most text is ASCII; answer it without a call into ICU.
    if (codePoint < 0x80) {
        return codePoint == U' ' || (codePoint >= U'\t' && codePoint <= U'\r');
    }
    return isCodePoint(codePoint) && u_isUWhiteSpace(asUChar32(codePoint));
}

bool isPunctuation(char32_t codePoint) {
    return inCategories(codePoint, U_GC_P_MASK);
}

bool isSymbol(char32_t codePoint) {
    return inCategories(codePoint, U_GC_S_MASK);
}

bool isSpaceSeparator(char32_t codePoint) {
    return inCategories(codePoint, U_GC_ZS_MASK);
}

bool isAlphanumeric(char32_t codePoint) {
    return inCategories(codePoint, U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK);
}

bool isUppercase(char32_t codePoint) {
    return isCodePoint(codePoint) && u_isUUppercase(asUChar32(codePoint));
}

bool isLowercase(char32_t codePoint) {
    return isCodePoint(codePoint) && u_isULowercase(asUChar32(codePoint));
}

bool isEmoji(char32_t codePoint) {
    return isCodePoint(codePoint) && u_hasBinaryProperty(asUChar32(codePoint), UCHAR_EMOJI);
}

bool isEmojiPresentation(char32_t codePoint) {
    return isCodePoint(codePoint) && u_hasBinaryProperty(asUChar32(codePoint), UCHAR_EMOJI_PRESENTATION);
}

} // namespace platform
