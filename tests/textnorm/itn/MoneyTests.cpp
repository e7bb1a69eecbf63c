/*
 * Pins how spoken amounts become written money, from whole dollars through cents, decimals and
 * scale words to the 64-bit limit. Most tests run the whole parser, where nullopt means that the
 * text is left for something else to read. The last test calls the two number helpers by
 * themselves, since they follow different rules before and after "point".
 */
#include "textnorm/src/itn/en/Money.h"

#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"

namespace textnorm::itn::en::money {
namespace {

using textnorm::testing::expect_cases;

// Prices may leave out the word "hundred": "five fifty" is 5 * 100 + 50 = 550, and "zero fifty" is
// 0 * 100 + 50, written without a leading zero. "one" refuses the plural, yet "five dollar"
// passes.
TEST(ItnMoney, WholeDollars) {
    expect_cases(parse, {
                            {"five dollars", "$5"},
                            {"Five Dollars", "$5"},
                            {"five dollar", "$5"},
                            {"one dollar", "$1"},
                            {"one dollars", std::nullopt},
                            {"twenty five hundred dollars", "$2500"},
                            {"five fifty dollars", "$550"},
                            {"two ninety nine dollars", "$299"},
                            {"one hundred dollars", "$100"},
                            {"a hundred dollars", "$100"},
                            {"zero fifty dollars", "$50"},
                        });
}

TEST(ItnMoney, OnlyTextsThatNameMoneyAreMoney) {
    expect_cases(parse, {
                            {"five", std::nullopt},
                            {"twenty five", std::nullopt},
                            {"five euros", std::nullopt},
                            {"five thousand won", std::nullopt},
                            {"dollars", std::nullopt},
                            {"", std::nullopt},
                        });
}

// Cents below ten are padded, so five cents after five dollars is ".05" and not ".5". The word
// "cents" may be missing, as in "five dollars fifty".
TEST(ItnMoney, DollarsAndCents) {
    expect_cases(parse, {
                            {"five dollars and twenty five cents", "$5.25"},
                            {"five dollars and five cents", "$5.05"},
                            {"one dollar and one cent", "$1.01"},
                            {"five united states dollars and ten cents", "$5.10"},
                            {"five dollars and one hundred cents", "$5.100"},
                            {"five dollars fifty", "$5.50"},
                            {"five dollars twenty cents", "$5.20"},
                            {"five dollars one hundred", std::nullopt},
                        });
}

// Digits after "point" are spoken one by one, so "twenty five" there refuses the whole amount.
// Scale words stay words. Dollars keep the speaker's capitals in "Million", yen do not, and yuan
// is written as a word after the amount.
TEST(ItnMoney, PointsAndScales) {
    expect_cases(parse, {
                            {"one point five dollars", "$1.5"},
                            {"one point two five dollars", "$1.25"},
                            {"point five dollars", "$.5"},
                            {"one point twenty five dollars", std::nullopt},
                            {"five million dollars", "$5 million"},
                            {"Five Million Dollars", "$5 Million"},
                            {"one point five billion dollars", "$1.5 billion"},
                            {"five trillion won", "₩5 trillion"},
                            {"three billion yen", "¥3 billion"},
                            {"Five Million Yen", "¥5 million"},
                            {"ten million yuan", "10 million yuan"},
                            {"two point five million yuan", "2.5 million yuan"},
                        });
}

// Without dollars the amount is in hundredths, so 5 becomes "$0.05". The singular "cent" goes with
// one alone.
TEST(ItnMoney, CentsAlone) {
    expect_cases(parse, {
                            {"five cents", "$0.05"},
                            {"twenty five cents", "$0.25"},
                            {"one cent", "$0.01"},
                            {"two cent", std::nullopt},
                        });
}

// Nine quintillion, 9 * 10^18, still fits a signed 64-bit number, whose largest value is
// 9223372036854775807. Ten quintillion would fit an unsigned one, so the refusal pins the signed
// limit.
TEST(ItnMoney, AmountsBeyond64BitsGiveNothing) {
    expect_cases(parse, {
                            {"nine quintillion dollars", "$9000000000000000000"},
                            {"ten quintillion dollars", std::nullopt},
                            {"one sextillion cents", std::nullopt},
                            {"ninety nine quintillion hundred dollars", std::nullopt},
                        });
}

// Two single digits are set side by side, so "five five" is 55 and not 505. For the decimal helper
// empty input is a success with no digits, which callers must tell apart from nullopt.
TEST(ItnMoney, PricesReadWithSpokenHundreds) {
    EXPECT_EQ(parse_money_number("twenty five hundred"), 2500);
    EXPECT_EQ(parse_money_number("five fifty"), 550);
    EXPECT_EQ(parse_money_number("five five"), 55);
    EXPECT_EQ(parse_money_number("apples"), std::nullopt);
    EXPECT_EQ(parse_decimal_digits(""), "");
    EXPECT_EQ(parse_decimal_digits("two oh five"), "205");
    EXPECT_EQ(parse_decimal_digits("twenty five"), std::nullopt);
}

} // namespace
} // namespace textnorm::itn::en::money
