#include "Platform/Text/CharacterClass.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CharacterClassTests, ClassifiesCodePoints) {
    struct Case {
        char32_t codePoint;
        bool letter, digit, whitespace, punctuation, alphanumeric, uppercase, lowercase;
    };
    const std::vector<Case> cases{
        {U'A', true, false, false, false, true, true, false},
        {U'\u00DF', true, false, false, false, true, false, true},
        {U'\u0130', true, false, false, false, true, true, false},
        {U'\u4E2D', true, false, false, false, true, false, false}, // CJK ideograph: letter without case
        {U'7', false, true, false, false, true, false, false},
        {U'\u0663', false, true, false, false, true, false, false},  // Arabic-Indic three
        {U'\u00BD', false, false, false, false, true, false, false}, // one half: a number, not a digit
        {U'\u0301', false, false, false, false, true, false, false}, // combining mark
        {U'\t', false, false, true, false, false, false, false},
        {U'\u00A0', false, false, true, false, false, false, false},
        {U'\u2028', false, false, true, false, false, false, false},
        {U'-', false, false, false, true, false, false, false},
        {U'\u2019', false, false, false, true, false, false, false},
        {U'$', false, false, false, false, false, false, false}, // currency is a symbol
        {char32_t{0x110000}, false, false, false, false, false, false, false},
        {static_cast<char32_t>(0xFFFFFFFF), false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
        EXPECT_EQ(isLetter(c.codePoint), c.letter);
        EXPECT_EQ(isDigit(c.codePoint), c.digit);
        EXPECT_EQ(isWhitespace(c.codePoint), c.whitespace);
        EXPECT_EQ(isPunctuation(c.codePoint), c.punctuation);
        EXPECT_EQ(isAlphanumeric(c.codePoint), c.alphanumeric);
        EXPECT_EQ(isUppercase(c.codePoint), c.uppercase);
        EXPECT_EQ(isLowercase(c.codePoint), c.lowercase);
    }
}

TEST(CharacterClassTests, EmojiPropertiesIncludeKeycapBasesAndSigns) {
    struct Case {
        char32_t codePoint;
        bool emoji, presentation;
    };
    const std::vector<Case> cases{
        {U'\U0001F600', true, true}, // grinning face
        {U'\u2764', true, false},    // heavy heart: emoji only with a variation selector
        {U'7', true, false},         // keycap base
        {U'#', true, false},         {U'*', true, false},       {U'\u00A9', true, false}, // copyright sign
        {U'a', false, false},        {U'\u2019', false, false}, {char32_t{0x110000}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
        EXPECT_EQ(isEmoji(c.codePoint), c.emoji);
        EXPECT_EQ(isEmojiPresentation(c.codePoint), c.presentation);
    }
}

} // namespace
} // namespace platform
