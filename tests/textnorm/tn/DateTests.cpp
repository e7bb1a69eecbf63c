/*
 * Checks how written English dates become spoken words. It covers the year reading on its own,
 * then whole spans through parse, and last the small functions that read single fields. Within
 * parse the accepted shapes are decades, quarters, eras, bare years, dates with month names and
 * numeric dates; std::nullopt marks a declined span.
 */
#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/src/tn/en/Date.h"

namespace textnorm::tn::en::date {
namespace {

using textnorm::testing::expect_cases;

TEST(WrittenDate, Years) {
    EXPECT_EQ(verbalize_year(0), "zero");
    EXPECT_EQ(verbalize_year(44), "forty four");
    EXPECT_EQ(verbalize_year(500), "five hundred");
    // Years are read in two parts, the hundreds and the last two digits: 867 gives 8 and 67. A
    // last part below ten gets "oh", as in 905.
    EXPECT_EQ(verbalize_year(867), "eight sixty seven");
    EXPECT_EQ(verbalize_year(905), "nine oh five");
    EXPECT_EQ(verbalize_year(1000), "one thousand");
    EXPECT_EQ(verbalize_year(1900), "nineteen hundred");
    EXPECT_EQ(verbalize_year(1905), "nineteen oh five");
    EXPECT_EQ(verbalize_year(1984), "nineteen eighty four");
    EXPECT_EQ(verbalize_year(2000), "two thousand");
    // The years just after 2000 avoid "twenty oh five"; from 2015 the pairs return, and 2105 has
    // its "oh" again.
    EXPECT_EQ(verbalize_year(2005), "two thousand five");
    EXPECT_EQ(verbalize_year(2015), "twenty fifteen");
    EXPECT_EQ(verbalize_year(2100), "twenty one hundred");
    EXPECT_EQ(verbalize_year(2105), "twenty one oh five");
    EXPECT_EQ(verbalize_year(12345), "one hundred twenty three forty five");
}

TEST(WrittenDate, DecadesQuartersErasAndBareYears) {
    // Decades take four digits or two, with or without the apostrophe in front, and the plural
    // goes on the last word. A quarter also accepts a two-digit year, which is read as a plain
    // number: "1q24" ends in "twenty four".
    expect_cases(parse, {
                            {"1980s", "nineteen eighties"},
                            {"1980 s", "nineteen eighties"},
                            {"2010s", "twenty tens"},
                            {"2000s", "two thousands"},
                            {"1900s", "nineteen hundreds"},
                            {"'80s", "eighties"},
                            {"80s", "eighties"},
                            {"10s", "tens"},
                            {"3Q 2024", "the third quarter of twenty twenty four"},
                            {"1q24", "the first quarter of twenty four"},
                            {"44 B.C.", "forty four BC"},
                            {"1066 ad", "ten sixty six AD"},
                            {"2024", "twenty twenty four"},
                            {"1001", "ten oh one"},
                            {"1999", "nineteen ninety nine"},
                        });
}

TEST(WrittenDate, WordDates) {
    // Word order decides the phrasing: month first gives "january fifth", day first gives "the
    // fifth of january", whether or not "the" was written. A comma before the year is kept, while
    // hyphens disappear.
    expect_cases(parse, {
                            {"January 5, 2024", "january fifth, twenty twenty four"},
                            {"5 January 2024", "the fifth of january twenty twenty four"},
                            {"Jan-5-2024", "january fifth twenty twenty four"},
                            {"Sept. 3", "september third"},
                            {"January 5th", "january fifth"},
                            {"the 5th January", "the fifth of january"},
                            {"the 5th January 2024", "the fifth of january twenty twenty four"},
                        });
}

TEST(WrittenDate, NumericDates) {
    // With slashes the first number is the month unless it is above 12: 01/05 is january fifth,
    // but 13/05 is the thirteenth of may. A four-digit group in front makes the order year, month,
    // day.
    expect_cases(parse, {
                            {"01/05/2024", "january fifth twenty twenty four"},
                            {"13/05/2024", "the thirteenth of may twenty twenty four"},
                            {"05/13/24", "may thirteenth twenty four"},
                            {"01/05/05", "january fifth zero five"},
                            {"2024-01-05", "january fifth twenty twenty four"},
                            {"Mar/3/2024", "march third twenty twenty four"},
                        });
}

TEST(WrittenDate, DeclinesOtherSpans) {
    // Bare years that are whole centuries are declined, as are 999 and 5000, although "1900s" is
    // accepted as a decade. A decade must end in zero, which rules out "1985s". 13/13 has no valid
    // month in either order. The article must be lower case, and a year field of five digits is
    // refused.
    expect_cases(parse, {
                            {"1900", std::nullopt},
                            {"2000", std::nullopt},
                            {"2100", std::nullopt},
                            {"999", std::nullopt},
                            {"5000", std::nullopt},
                            {"1985s", std::nullopt},
                            {"'s", std::nullopt},
                            {"1980's", std::nullopt},
                            {"00s", std::nullopt},
                            {"the 5th of January", std::nullopt},
                            {"The 5th January", std::nullopt},
                            {"May 2024", std::nullopt},
                            {"January 32", std::nullopt},
                            {"32/01/2024", std::nullopt},
                            {"13/13/2024", std::nullopt},
                            {"1/2", std::nullopt},
                            {"January 5, 20245", std::nullopt},
                            {"Q1 2024", std::nullopt},
                            {"", std::nullopt},
                        });
}

TEST(WrittenDate, Fields) {
    // Surrounding spaces and the full stop are dropped before the month is looked up. "Ju" is too
    // short to tell June from July.
    EXPECT_EQ(parse_month(" Sept. "), "september");
    EXPECT_EQ(parse_month("Ju"), std::nullopt);
    EXPECT_EQ(parse_day("05"), 5U);
    EXPECT_EQ(parse_day("3rdrd"), 3U);
    EXPECT_EQ(parse_day("0"), std::nullopt);
    EXPECT_EQ(ordinal_word(31), "thirty first");
    EXPECT_EQ(ordinal_word(40), "fortyth");
    // A two-digit year keeps its leading zero and says "zero", not the "oh" used inside longer
    // years. Three digits are refused.
    EXPECT_EQ(parse_year_field("05"), "zero five");
    EXPECT_EQ(parse_year_field("123"), std::nullopt);
    EXPECT_EQ(month_num_name(13), std::nullopt);
}

} // namespace
} // namespace textnorm::tn::en::date
