/*
 * Tables for the date class, from full dates down to a lone year or decade, and for the year
 * reader on its own. The expected texts show that words are turned into digits while month names
 * are kept as spoken, including their case. Several entries differ only in context, because the
 * same words can be a day, a year or no date at all.
 */
#include "textnorm/src/itn/en/Date.h"

#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"

namespace textnorm::itn::en::date {
namespace {

using textnorm::testing::expect_cases;

// In a decade the words before it are the century: "twenty one twenties" is 21 and 20s, giving
// 2120s. In an era year the same "twenty one" is 20 and 1, giving 2001. Extra words such as "the"
// or "mid" decline the span.
TEST(ItnDate, QuartersErasAndDecades) {
    expect_cases(parse, {
                            {"first quarter of twenty twenty", "Q1 2020"},
                            {"fourth quarter of nineteen ninety nine", "Q4 1999"},
                            {"nineteen eighty four a d", "1984AD"},
                            {"nineteen eighty four b c", "1984BC"},
                            {"twenty one a d", "2001AD"},
                            {"five hundred a d", "500AD"},
                            {"five hundred b c", "500BC"},
                            {"nineteen nineties", "1990s"},
                            {"twenty twenties", "2020s"},
                            {"twenty one twenties", "2120s"},
                            {"eighties", "80s"},
                            {"nineteennineties", "1990s"},
                            {"the nineties", std::nullopt},
                            {"mid nineties", std::nullopt},
                        });
}

// After a month, "twenty" alone is a day, but "twenty five" is the year 20 * 100 + 5 = 2005; day
// 25 needs the ordinal, as in "twenty fifth". A cardinal day works when a year follows: "five
// twenty twenty" is 5 and 2020. Shortened month names are declined, and so are words left over
// after the date.
TEST(ItnDate, DaysAndMonths) {
    expect_cases(parse, {
                            {"the fifth of january", "5 january"},
                            {"the Fifth of January twenty twenty", "5 January 2020"},
                            {"the twenty first of may nineteen ninety", "21 may 1990"},
                            {"the fortieth of may", "40 may"},
                            {"the fifth of january next", std::nullopt},
                            {"may nineteen ninety", "may 1990"},
                            {"January twenty twenty", "January 2020"},
                            {"january twenty five", "january 2005"},
                            {"march fifteenth", "march 15"},
                            {"January fifth", "January 5"},
                            {"december twenty fifth twenty twenty", "december 25 2020"},
                            {"january twenty first twenty twenty", "january 21 2020"},
                            {"january twenty", "january 20"},
                            {"january five twenty twenty", "january 5 2020"},
                            {"january forty", std::nullopt},
                            {"jan fifth", std::nullopt},
                            {"sept nineteen ninety", std::nullopt},
                        });
}

// A lone year must be distinct enough: "twenty twenty" is declined here although it reads as 2020
// after a month. A bare century, or one followed only by "oh", is incomplete.
TEST(ItnDate, YearsAlone) {
    expect_cases(parse, {
                            {"two thousand", "2000"},
                            {"two thousand and five", "2005"},
                            {"one thousand and five", std::nullopt},
                            {"twenty nineteen", "2019"},
                            {"twenty ten", "2010"},
                            {"nineteen eighty", "1980"},
                            {"twenty twenty one", "2021"},
                            {"nineteen eighty four", "1984"},
                            {"twenty oh five", "2005"},
                            {"nineteen oh seven", "1907"},
                            {"twenty twenty", std::nullopt},
                            {"nineteen oh", std::nullopt},
                            {"ten twenty", std::nullopt},
                            {"nineteen", std::nullopt},
                            {"", std::nullopt},
                        });
}

// Gives a number rather than text, and accepts "twenty five" as 2005 with no month before it.
// Single thousands are read, ten thousand is declined.
TEST(ItnDate, YearReader) {
    EXPECT_EQ(parse_year_number("nineteen hundred"), 1900);
    EXPECT_EQ(parse_year_number("twenty five"), 2005);
    EXPECT_EQ(parse_year_number("one thousand"), 1000);
    EXPECT_EQ(parse_year_number("nineteen o five"), 1905);
    EXPECT_EQ(parse_year_number("fifty"), std::nullopt);
    EXPECT_EQ(parse_year_number("ten thousand"), std::nullopt);
    // Only the two-thousand form drops "and"; the number reader takes it only after a scale.
    EXPECT_EQ(parse_year_number("one thousand and five"), std::nullopt);
}

} // namespace
} // namespace textnorm::itn::en::date
