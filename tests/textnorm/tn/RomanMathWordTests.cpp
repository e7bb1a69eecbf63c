/*
 * Checks three readers for spans that mix letters, digits and symbols: Roman numerals after a
 * word, equations, and words with symbols or digits in them. They judge the same characters
 * differently; "=" is "equals" in an equation but "equal sign" inside a word. Each has its own
 * table passed to expect_cases, and std::nullopt means that reader declines, whatever another may
 * do with the span.
 */
#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/src/tn/en/Math.h"
#include "textnorm/src/tn/en/Roman.h"
#include "textnorm/src/tn/en/Word.h"

namespace textnorm::tn::en {
namespace {

using textnorm::testing::expect_cases;

// The word in front picks the form: Chapter, Section, Part and Article give a cardinal, a personal
// name gives an ordinal. The word itself keeps its case. Numerals are summed leniently, not held
// to standard spelling, so IIII is 4 and IC is 100 - 1 = 99.
TEST(WrittenRoman, KeywordsAndNames) {
    expect_cases(roman::parse, {
                                   {"Chapter IV", "Chapter four"},
                                   {"chapter iv", "chapter four"},
                                   {"section XL", "section forty"},
                                   {"Chapter IIII", "Chapter four"},
                                   {"Part I", "Part one"},
                                   {"Article IC", "Article ninety nine"},
                                   {"Louis XIV", "Louis fourteenth"},
                                   {"Henry VIII", "Henry eighth"},
                                   {"Elizabeth II", "Elizabeth second"},
                               });
}

TEST(WrittenRoman, DeclinesOtherSpans) {
    expect_cases(roman::parse, {
                                   {"Henry I", std::nullopt},
                                   {"WORLD II", std::nullopt},
                                   {"Part 4", std::nullopt},
                                   {"Chapter", std::nullopt},
                                   {"Chapter I V", std::nullopt},
                                   // Lower-case words after a name are words, not numerals.
                                   {"We did", std::nullopt},
                                   {"Louis xiv", std::nullopt},
                                   // Subtractions that leave nothing are no numeral.
                                   {"Chapter IIIIIIIIIIX", std::nullopt},
                                   {"Chapter IIIIIIIIIIIX", std::nullopt},
                               });
}

// An equals sign is required, so a+b alone is declined. Operands are whole numbers or a letter; 2x
// and 1.5 are neither. A minus before a number is spoken as a sign on either side, and in this
// context the slash means "divided by". The last row is too large for 64 bits.
TEST(WrittenMath, Equations) {
    expect_cases(math::parse, {
                                  {"2+2=4", "two plus two equals four"},
                                  {"x = 5", "x equals five"},
                                  {"-5 + 3 = -2", "minus five plus three equals minus two"},
                                  {"10/2=5", "ten divided by two equals five"},
                                  {"3*4=12", "three times four equals twelve"},
                                  {"1.5+1.5=3", std::nullopt},
                                  {"2x=4", std::nullopt},
                                  {"a+b", std::nullopt},
                                  {"99999999999999999999=1", std::nullopt},
                              });
}

// Symbols become words, and digits next to them or after letters are spelled one at a time, so 50%
// is "five zero percent" here. A span with nothing to replace, such as hello, is declined, as are
// spans with a space, a hyphen or a slash. Lower-case abc123 is read but ABC123 and R2D2 are not.
TEST(WrittenWord, SymbolsAndMixedTokens) {
    expect_cases(word::parse, {
                                  {"A++", "A plus plus"},
                                  {"AT&T", "AT and T"},
                                  {"#1", "hash one"},
                                  {"abc123", "abc one two three"},
                                  {"mp3", "mp three"},
                                  {"50%", "five zero percent"},
                                  {"C#", "C hash"},
                                  {"a=b", "a equal sign b"},
                                  {"\u00A9Corp", "copyright Corp"},
                                  {"x-y", std::nullopt},
                                  {"ABC123", std::nullopt},
                                  {"R2D2", std::nullopt},
                                  {"hello", std::nullopt},
                                  {"and/or", std::nullopt},
                                  {"a b", std::nullopt},
                                  {"", std::nullopt},
                              });
}

} // namespace
} // namespace textnorm::tn::en
