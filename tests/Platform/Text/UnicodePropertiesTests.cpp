/*
 * Checks look-ups of Unicode properties by code point: category, mark, alphabetic, numeric type
 * and value, and diacritic. The tables favour characters whose properties do not follow from one
 * another, such as a mark that is alphabetic or a letter that has a number value. Values beyond
 * U+10FFFF are no code points, yet they get an ordinary answer: unassigned, false or no value.
 */
#include "Platform/Text/UnicodeProperties.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(UnicodePropertiesTests, ClassifiesCodePoints) {
    struct Case {
        char32_t codePoint;
        GeneralCategory category;
        // In these cases mark is true for just the three mark categories, while the other two
        // flags cannot be told from the category: U+4E2D and U+4E09 are both otherLetter, but only
        // the second is numeric.
        bool mark, alphabetic, numeric;
    };
    // U+01C5 is one character that shows a capital and a small letter, hence titlecase. The tab is
    // a control and U+200B a format character, so neither is a space separator. At the end,
    // 0x110000 is one past the last code point, and 0xFFFFFFFF becomes -1 when converted to a
    // signed 32-bit type, so a check of the upper bound alone could let it through.
    const std::vector<Case> cases{
        {U'A', GeneralCategory::uppercaseLetter, false, true, false},
        {U'\u01C5', GeneralCategory::titlecaseLetter, false, true, false},
        {U'\u4E2D', GeneralCategory::otherLetter, false, true, false},
        {U'\u0301', GeneralCategory::nonspacingMark, true, false, false},
        {U'\u0903', GeneralCategory::spacingMark, true, true, false}, // a vowel sign that is Alphabetic
        {U'\u20DD', GeneralCategory::enclosingMark, true, false, false},
        {U'7', GeneralCategory::decimalNumber, false, false, true},
        {U'\u2163', GeneralCategory::letterNumber, false, true, true}, // Roman numeral four
        {U'\u00BD', GeneralCategory::otherNumber, false, false, true},
        {U'\u4E09', GeneralCategory::otherLetter, false, true, true}, // CJK three: a letter with a value
        {U'-', GeneralCategory::dashPunctuation, false, false, false},
        {U'\u201C', GeneralCategory::initialPunctuation, false, false, false},
        {U'+', GeneralCategory::mathSymbol, false, false, false},
        {U'$', GeneralCategory::currencySymbol, false, false, false},
        {U'^', GeneralCategory::modifierSymbol, false, false, false},
        {U'\U0001F600', GeneralCategory::otherSymbol, false, false, false},
        {U'\u00A0', GeneralCategory::spaceSeparator, false, false, false},
        {U'\u2028', GeneralCategory::lineSeparator, false, false, false},
        {U'\t', GeneralCategory::control, false, false, false},
        {U'\u200B', GeneralCategory::format, false, false, false},
        {U'\uE000', GeneralCategory::privateUse, false, false, false},
        {U'\U000E0080', GeneralCategory::unassigned, false, false, false},
        {char32_t{0x110000}, GeneralCategory::unassigned, false, false, false},
        {static_cast<char32_t>(0xFFFFFFFF), GeneralCategory::unassigned, false, false, false},
    };
    for (const Case& c : cases) {
        // The cast makes a failure print the code point as a number.
        SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
        EXPECT_EQ(generalCategory(c.codePoint), c.category);
        EXPECT_EQ(isMark(c.codePoint), c.mark);
        EXPECT_EQ(isAlphabetic(c.codePoint), c.alphabetic);
        EXPECT_EQ(hasNumericType(c.codePoint), c.numeric);
    }
}

TEST(UnicodePropertiesTests, TellsDiacritics) {
    EXPECT_TRUE(isDiacritic(U'\u0301')); // combining acute
    EXPECT_TRUE(isDiacritic(U'\u0308')); // combining diaeresis
    // A diacritic need not be a combining mark: this one stands by itself and takes up its own
    // space.
    EXPECT_TRUE(isDiacritic(U'\u00B4')); // spacing acute
    EXPECT_FALSE(isDiacritic(U'e'));
    EXPECT_FALSE(isDiacritic(U'\u00F8')); // ø is a letter of its own
    EXPECT_FALSE(isDiacritic(char32_t{0x110000}));
}

TEST(UnicodePropertiesTests, ReadsNumericValues) {
    struct Case {
        char32_t codePoint;
        // No value has to stay distinct from the value zero, which U+FF10 and U+3007 have.
        std::optional<double> value;
    };
    // Values are not limited to single digits: one half gives 0.5 and the Roman ten gives 10.
    // U+4E2D is an ideograph like U+4E5D but stands for no number.
    const std::vector<Case> cases{
        {U'7', 7.0},
        {U'\uFF10', 0.0},  // full-width zero
        {U'\u0663', 3.0},  // Arabic-Indic three
        {U'\u4E5D', 9.0},  // CJK nine
        {U'\u3007', 0.0},  // ideographic number zero
        {U'\u00BD', 0.5},  // vulgar fraction one half
        {U'\u2169', 10.0}, // Roman numeral ten
        {U'a', std::nullopt},
        {U'\u4E2D', std::nullopt},
        {char32_t{0x110000}, std::nullopt},
        {static_cast<char32_t>(0xFFFFFFFF), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
        // Doubles can be compared exactly here because whole numbers of this size and 0.5 have
        // exact binary forms; a case such as one third would need more care.
        EXPECT_EQ(numericValue(c.codePoint), c.value);
    }
}

} // namespace
} // namespace platform
