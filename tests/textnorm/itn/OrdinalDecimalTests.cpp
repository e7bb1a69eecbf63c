/*
 * Pins two number classes that share the same kind of table: ordinals, written as a numeral with
 * its suffix, and decimals, written with a point or with a scale word kept at the end. Both give
 * nullopt for words that do not form one number and for values too large for 64 bits. Rows that
 * look alike but end differently mark where each class stops accepting.
 */
#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/src/itn/en/Decimal.h"
#include "textnorm/src/itn/en/Ordinal.h"

namespace textnorm::itn::en {
namespace {

using textnorm::testing::expect_cases;

// The last two digits choose the suffix before the last one does: 11, 12 and 13 take "th", so 111
// is "111th" while 101 is "101st" and 1021 is "1021st". A scale word in ordinal form multiplies
// what stands before it, 12 * 100 = 1200 for "twelve hundredth", and counts as one times itself
// when nothing does.
TEST(ItnOrdinal, NumeralWithSuffix) {
    expect_cases(ordinal::parse, {
                                     {"first", "1st"},
                                     {"second", "2nd"},
                                     {"Second", "2nd"},
                                     {"third", "3rd"},
                                     {"fourth", "4th"},
                                     {"eleventh", "11th"},
                                     {"twelfth", "12th"},
                                     {"thirteenth", "13th"},
                                     {"zeroth", "0th"},
                                     {"twenty first", "21st"},
                                     {"twenty second", "22nd"},
                                     {"thirty third", "33rd"},
                                     {"one hundred first", "101st"},
                                     {"one hundred and first", "101st"},
                                     {"one hundred eleventh", "111th"},
                                     {"one hundred twelfth", "112th"},
                                     {"one hundred twentieth", "120th"},
                                     {"one thousand twenty first", "1021st"},
                                     {"hundredth", "100th"},
                                     {"one hundredth", "100th"},
                                     {"two thousandth", "2000th"},
                                     {"twelve hundredth", "1200th"},
                                 });
}

// After a tens word only a unit from first to ninth fits, so "twenty eleventh" is not read as 31.
// "a hundredth" is refused although "hundredth" alone is accepted. A plain cardinal such as
// "twenty" is no ordinal.
TEST(ItnOrdinal, WordsThatDoNotCombineGiveNothing) {
    expect_cases(ordinal::parse, {
                                     {"twenty eleventh", std::nullopt},
                                     {"twenty one first", std::nullopt},
                                     {"five zeroth", std::nullopt},
                                     {"a hundredth", std::nullopt},
                                     {"first second", std::nullopt},
                                     {"twenty", std::nullopt},
                                     {"", std::nullopt},
                                 });
}

// The accepted row multiplies 10^9 by 10^9, and 10^18 still fits.
TEST(ItnOrdinal, NumbersBeyond64BitsGiveNothing) {
    expect_cases(ordinal::parse, {
                                     {"one billion billionth", "1000000000000000000th"},
                                     // 10^19 overflows the product, 10^21 the number before it.
                                     {"ten billion billionth", std::nullopt},
                                     {"one sextillion first", std::nullopt},
                                 });
}

// Each word after "point" adds its own numeral as text: "twenty five" adds "20" and then "5",
// which makes "1.205", and "ten" adds "10". A whole part that was not spoken is not filled in, so
// "point five" is ".5". One point with something numeric after it is required, and a second point
// refuses the text.
TEST(ItnDecimal, PointForms) {
    expect_cases(decimal::parse, {
                                     {"one point five", "1.5"},
                                     {"zero point five", "0.5"},
                                     {"one point oh five", "1.05"},
                                     {"three point one four one five", "3.1415"},
                                     {"point five", ".5"},
                                     {"minus point five", "-.5"},
                                     {"minus one point five", "-1.5"},
                                     {"negative two point three", "-2.3"},
                                     {"one point twenty five", "1.205"},
                                     {"one point ten", "1.10"},
                                     {"one point", std::nullopt},
                                     {"one point a", std::nullopt},
                                     {"point", std::nullopt},
                                     {"one point five point two", std::nullopt},
                                     {"five", std::nullopt},
                                     {"", std::nullopt},
                                 });
}

// The scale word is kept with the speaker's capitals, and the number before it is written as a
// numeral: "two hundred thousand" is 200 and "thousand", not 200000. The ending needs no space
// before it, as "fivemillion" shows. A minus sign is accepted here with a point but not with a
// whole number.
TEST(ItnDecimal, ScaleEndings) {
    expect_cases(decimal::parse, {
                                     {"one point five million", "1.5 million"},
                                     {"Five Million", "5 Million"},
                                     {"two hundred thousand", "200 thousand"},
                                     {"twenty thousand", "20 thousand"},
                                     {"three trillion", "3 trillion"},
                                     {"fivemillion", "5 million"},
                                     {"minus one point five million", "-1.5 million"},
                                     {"minus five million", std::nullopt},
                                     {"a million", std::nullopt},
                                     // The ending multiplies only the group before it.
                                     {"one million two hundred thousand", std::nullopt},
                                     {"five thousand two million", std::nullopt},
                                     {"thousand", std::nullopt},
                                 });
}

// The whole part is held as a number, so 10^21 refuses the text instead of being cut short. At 9 *
// 10^18 it still fits, and the digits after the point do not count towards the limit.
TEST(ItnDecimal, WholePartBeyond64BitsGivesNothing) {
    expect_cases(decimal::parse, {
                                     {"nine quintillion point five", "9000000000000000000.5"},
                                     {"one sextillion point five", std::nullopt},
                                 });
}

} // namespace
} // namespace textnorm::itn::en
