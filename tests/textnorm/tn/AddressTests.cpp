/*
 * Checks how written street addresses are turned into spoken words. The first test calls
 * read_house_number directly; the others send whole spans through parse, which uses the same style
 * of reading for the number at the front. The tables then cover the street itself, the city, state
 * and postal code after a comma, and spans that must be declined with std::nullopt.
 */
#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/src/tn/en/Address.h"

namespace textnorm::tn::en::address {
namespace {

using textnorm::testing::expect_cases;

TEST(WrittenAddress, HouseNumbersReadLikeYearsWithZeroForOh) {
    EXPECT_EQ(read_house_number(0), "zero");
    EXPECT_EQ(read_house_number(7), "seven");
    EXPECT_EQ(read_house_number(100), "one hundred");
    // The last two digits are read as a pair and what stands before them as a number: 123 splits
    // into 1 and 23.
    EXPECT_EQ(read_house_number(123), "one twenty three");
    EXPECT_EQ(read_house_number(305), "three zero five");
    EXPECT_EQ(read_house_number(1600), "sixteen hundred");
    EXPECT_EQ(read_house_number(1905), "nineteen zero five");
    // 2000 and 2005 are read with "thousand", while 2019 goes back to pairs, 20 and 19.
    EXPECT_EQ(read_house_number(2000), "two thousand");
    EXPECT_EQ(read_house_number(2005), "two thousand five");
    EXPECT_EQ(read_house_number(2019), "twenty nineteen");
    EXPECT_EQ(read_house_number(10000), "ten thousand");
    // 12345 splits into 123 and 45, so the front part may itself contain "hundred".
    EXPECT_EQ(read_house_number(12345), "one hundred twenty three forty five");
}

TEST(WrittenAddress, Streets) {
    // A capital N is expanded only right after the number; "n", or an N later in the name, stays
    // as typed. 4294967295 is the largest 32-bit unsigned value and is read as 42949672 followed
    // by 95. "1st" is an ordinal, but "12nd" has the wrong ending and falls apart into a number
    // and letters.
    expect_cases(parse,
                 {
                     {"123 Main St", "one twenty three Main Street"},
                     {"123 N Main St", "one twenty three North Main Street"},
                     {"10 Downing ST", "ten Downing Street"},
                     {"0 Main St", "zero Main Street"},
                     {"007 Main St", "seven Main Street"},
                     {"4294967295 Main St", "forty two million nine hundred forty nine thousand six hundred "
                                            "seventy two ninety five Main Street"},
                     {"123 St", "one twenty three Street"},
                     {"123 N St", "one twenty three North Street"},
                     {"123 n Main St", "one twenty three n Main Street"},
                     {"123 Main st", "one twenty three Main Street"},
                     {"123 Main N St", "one twenty three Main N Street"},
                     {"5 1st St", "five first Street"},
                     {"5 12nd St", "five twelve nd Street"},
                 });
}

TEST(WrittenAddress, WhatFollowsTheStreet) {
    // After the comma a two-letter capital code is read as a state, so NE is Nebraska here but
    // Northeast before a street name, and NW, which is no state, stays. Only a group of exactly
    // five digits is read digit by digit. A missing space after a comma is added.
    expect_cases(
        parse,
        {
            {"123 N Main St, Springfield, IL 62704",
             "one twenty three North Main Street, Springfield, Illinois six two seven zero four"},
            {"4500 NE 5th Ave, Seattle, WA 98105",
             "forty five hundred Northeast fifth Avenue, Seattle, Washington nine eight one zero five"},
            {"1905 Elm Blvd,Springfield,IL", "nineteen zero five Elm Boulevard, Springfield, Illinois"},
            {"123 Main St, NW", "one twenty three Main Street, NW"},
            {"123 Main St, NE", "one twenty three Main Street, Nebraska"},
            {"9 Main St, Springfield, il", "nine Main Street, Springfield, il"},
            {"9 Main St,, IL", "nine Main Street,, Illinois"},
            {"9 Main St, 12345", "nine Main Street, one two three four five"},
            {"9 Main St, 1234", "nine Main Street, 1234"},
            {"9 Main St, 62704-1234", "nine Main Street, 62704-1234"},
        });
}

TEST(WrittenAddress, DeclinesOtherSpans) {
    // The number must come first with no comma or letter attached, and the street type must end
    // the span or stand right before a comma. 4294967296 is one more than fits in 32 bits.
    expect_cases(parse, {
                            {"77 St Marks Pl", std::nullopt},
                            {"123 Main", std::nullopt},
                            {"123 Main St.", std::nullopt},
                            {"123 Main St NW", std::nullopt},
                            {"123 N", std::nullopt},
                            {"123, Main St", std::nullopt},
                            {"4294967296 Main St", std::nullopt},
                            {"12a Main St", std::nullopt},
                            {"St", std::nullopt},
                            {"", std::nullopt},
                        });
}

} // namespace
} // namespace textnorm::tn::en::address
