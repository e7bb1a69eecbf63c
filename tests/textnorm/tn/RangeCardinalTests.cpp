/*
 * Checks two readers whose inputs overlap: whole numbers, and pairs of values joined by a dash,
 * plus or x. A leading minus belongs to the cardinal reader, while the range reader needs
 * something on both sides of its joining sign. For that reason "-5" is declined as a range
 * although "-17" is a valid cardinal. Both are driven by expect_cases, with std::nullopt for no
 * reading.
 */
#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/src/tn/en/Cardinal.h"
#include "textnorm/src/tn/en/Range.h"

namespace textnorm::tn::en {
namespace {

using textnorm::testing::expect_cases;

// The way a number is written decides how it is read. 12345 without commas is spelled digit by
// digit, while 12,345 is read as a value; 1000 is short enough to be a value without commas.
// Leading zeros are spoken in 007 but dropped after a minus. Commas need not mark thousands, so
// 1,2,3 is 123. The longest row is 10^21, which is 1000 quintillions, hence "ten hundred
// quintillion".
TEST(WrittenCardinal, Numbers) {
    expect_cases(cardinal::parse, {
                                      {"0", "zero"},
                                      {"7", "seven"},
                                      {"1000", "one thousand"},
                                      {"1,234", "one thousand two hundred and thirty four"},
                                      {"12,345", "twelve thousand three hundred and forty five"},
                                      {"1,2,3", "one hundred and twenty three"},
                                      {"-17", "minus seventeen"},
                                      {"-007", "minus seven"},
                                      {"007", "zero zero seven"},
                                      {"12345", "one two three four five"},
                                      {"1,000,000,000,000,000,000,000", "ten hundred quintillion"},
                                  });
}

// At least one digit is needed, so a lone comma or minus fails. A plus sign, a decimal point, a
// slash or a letter declines the whole span.
TEST(WrittenCardinal, DeclinesOtherSpans) {
    expect_cases(cardinal::parse, {
                                      {"5/6", std::nullopt},
                                      {",", std::nullopt},
                                      {"-", std::nullopt},
                                      {"1.5", std::nullopt},
                                      {"+5", std::nullopt},
                                      {"12a", std::nullopt},
                                      // Beyond 2 x 10^21 the top group has no reading.
                                      {"2,000,000,000,000,000,000,000", std::nullopt},
                                      {"", std::nullopt},
                                  });
}

// "to" is used when both sides are clearly amounts, times, decades or years, or when a unit
// follows the second number and covers both. A bare 5-10 has no such sign and keeps its dash, with
// or without spaces. In 1990-95 the first side makes it a year range, so the short end is read
// "ninety five". The mid- prefix is accepted before a decade and loses its hyphen.
TEST(WrittenRange, Readings) {
    expect_cases(range::parse, {
                                   {"$5-$10", "five dollars to ten dollars"},
                                   {"3pm-5pm", "three PM to five PM"},
                                   {"5-10 km", "five to ten kilometers"},
                                   {"5-10%", "five to ten percent"},
                                   {"1980s-1990s", "nineteen eighties to nineteen nineties"},
                                   {"'80s-'90s", "eighties to nineties"},
                                   {"1990-95", "nineteen ninety to ninety five"},
                                   {"1990-2000", "nineteen ninety to two thousand"},
                                   {"5-10", "five - ten"},
                                   {"5 - 10", "five - ten"},
                                   {"3x4", "three x four"},
                                   {"2+3", "two plus three"},
                                   {"mid-1990s", "mid nineteen nineties"},
                               });
}

// The sides must agree in kind: $5-$10 is read but $5-10 is not. 1985s is not a decade, which
// spoils the range even though 1980s alone would fit. In 18+ the right side is empty, and sides
// made only of letters are left alone. After mid- the rest must itself have a reading, which
// "range" lacks.
TEST(WrittenRange, DeclinesOtherSpans) {
    expect_cases(range::parse, {
                                   {"18+", std::nullopt},
                                   {"-5", std::nullopt},
                                   {"a+b", std::nullopt},
                                   {"$5-10", std::nullopt},
                                   {"a-5 km", std::nullopt},
                                   {"1980s-1985s", std::nullopt},
                                   {"mid-", std::nullopt},
                                   {"mid-range", std::nullopt},
                                   {"x-y", std::nullopt},
                                   {"5", std::nullopt},
                               });
}

} // namespace
} // namespace textnorm::tn::en
