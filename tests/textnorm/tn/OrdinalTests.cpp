/*
 * Checks ordinals written as digits with a suffix, along with the two helpers that build ordinal
 * words. parse has two ways to accept a span: a fitting suffix gives a true ordinal, and a wrong
 * one gives the number followed by the letters spoken apart. Rows run through expect_cases with
 * std::nullopt for a declined span, while the helpers are compared directly.
 */
#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/src/tn/en/Ordinal.h"

namespace textnorm::tn::en::ordinal {
namespace {

using textnorm::testing::expect_cases;

// The fitting suffix follows the last digit except for numbers ending in 11, 12 or 13, which take
// th: 21st, but 111th. Commas and outer spaces are ignored, and only the last word of the reading
// becomes ordinal.
TEST(WrittenOrdinal, ReadsNumbersWithTheirSuffix) {
    expect_cases(parse, {
                            {"1st", "first"},
                            {"2nd", "second"},
                            {"3rd", "third"},
                            {"4th", "fourth"},
                            {"11th", "eleventh"},
                            {"12th", "twelfth"},
                            {"13th", "thirteenth"},
                            {"21st", "twenty first"},
                            {"22nd", "twenty second"},
                            {"101st", "one hundred first"},
                            {"111th", "one hundred eleventh"},
                            {"113th", "one hundred thirteenth"},
                            {" 1,000th ", "one thousandth"},
                            {"1,000,000th", "one millionth"},
                            {"1000000000000000th", "one quadrillionth"},
                            {"0th", "zeroth"},
                        });
}

// With a wrong suffix the digits are a cardinal up to two digits and spelled out at three: 11st is
// "eleven st", 101th is "one zero one th".
TEST(WrittenOrdinal, ReadsASuffixThatDoesNotFitAsTwoLetters) {
    expect_cases(parse, {
                            {"1th", "one th"},
                            {"2st", "two st"},
                            {"11st", "eleven st"},
                            {"12nd", "twelve nd"},
                            {"101th", "one zero one th"},
                            {"112nd", "one one two nd"},
                        });
}

// The suffix must be lower case and touch the digits, and no sign is allowed. Twenty nines do not
// fit in 64 bits, so that row has no reading either.
TEST(WrittenOrdinal, DeclinesOtherSpans) {
    expect_cases(parse, {
                            {"1ST", std::nullopt},
                            {"st", std::nullopt},
                            {"-1st", std::nullopt},
                            {"first", std::nullopt},
                            {"1 st", std::nullopt},
                            {"99999999999999999999th", std::nullopt},
                        });
}

// Only the final word is changed, so the input may be any cardinal phrase. A string of spaces has
// no word to change and comes back as it was.
TEST(WrittenOrdinal, OrdinalWords) {
    EXPECT_EQ(cardinal_to_ordinal("twenty one"), "twenty first");
    EXPECT_EQ(cardinal_to_ordinal("one hundred"), "one hundredth");
    EXPECT_EQ(cardinal_to_ordinal("zero"), "zeroth");
    EXPECT_EQ(cardinal_to_ordinal("one quadrillion"), "one quadrillionth");
    EXPECT_EQ(cardinal_to_ordinal("  "), "  ");
    EXPECT_EQ(number_to_ordinal_words(14), "fourteenth");
    EXPECT_EQ(number_to_ordinal_words(8), "eighth");
}

} // namespace
} // namespace textnorm::tn::en::ordinal
