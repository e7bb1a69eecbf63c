/*
 * Checks how parse reads amounts that start with a currency sign, from plain dollars and cents to
 * scaled amounts and rates. The choice between cents and a "point" reading depends on the decimals
 * and on whether a scale follows, so the first and third tests describe two sides of one decision.
 * Every row goes through expect_cases, and std::nullopt marks a span that must be declined.
 */
#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/src/tn/en/Money.h"

namespace textnorm::tn::en::money {
namespace {

using textnorm::testing::expect_cases;

// Decimals are read as cents after trailing zeros are dropped: $1.500 becomes 1.50, so "fifty
// cents", and a single digit counts tens, so $.5 is also fifty. A zero part is left out, except
// that an amount of nothing still says "zero dollars". Commas are removed without checking the
// group widths, which makes $1,2,3 equal 123.
TEST(WrittenMoney, WholeAmountsAndCents) {
    expect_cases(parse, {
                            {"$25.50", "twenty five dollars fifty cents"},
                            {"$1", "one dollar"},
                            {"$0", "zero dollars"},
                            {"$0.00", "zero dollars"},
                            {"$0.01", "one cent"},
                            {"$1.05", "one dollar five cents"},
                            {"$1.500", "one dollar fifty cents"},
                            {"$5.", "five dollars"},
                            {"$.5", "fifty cents"},
                            {"$ 20", "twenty dollars"},
                            {"$1,250", "one thousand two hundred and fifty dollars"},
                            {"$1,005", "one thousand and five dollars"},
                            {"$2,024", "two thousand and twenty four dollars"},
                            {"$1,000,000", "one million dollars"},
                            {"$1,2,3", "one hundred and twenty three dollars"},
                        });
}

// Each sign brings its own major and minor unit, with irregular forms: one penny but fifty pence,
// and yen and won without a plural ending. US$ is matched as a whole, so the reading says "us
// dollars" and not just "dollars".
TEST(WrittenMoney, Currencies) {
    expect_cases(parse, {
                            {"\u20AC3.5", "three euros fifty cents"},
                            {"\u00A31.01", "one pound one penny"},
                            {"\u00A32.50", "two pounds fifty pence"},
                            {"\u00A5100", "one hundred yen"},
                            {"\u20A91", "one won"},
                            {"US$20", "twenty us dollars"},
                        });
}

// Decimals that need more than two digits cannot be cents and are read digit by digit after
// "point": 1.234 gives "one point two three four". A scale also keeps the point form, so $2.5B has
// no cents. Scale letters work in either case, with or without a space. A scaled amount drops the
// "and" that plain amounts have: 250k is "two hundred fifty thousand". A rate keeps the cents, as
// in $100.5/mo.
TEST(WrittenMoney, ScalesPointReadingsAndRates) {
    expect_cases(parse, {
                            {"$5 million", "five million dollars"},
                            {"$5M", "five million dollars"},
                            {"$1M", "one million dollars"},
                            {"$250k", "two hundred fifty thousand dollars"},
                            {"$5 K", "five thousand dollars"},
                            {"$2.5B", "two point five billion dollars"},
                            {"$3t", "three trillion dollars"},
                            {"$1.234", "one point two three four dollars"},
                            {"$.125", "point one two five dollars"},
                            {"$1,500.125", "one thousand five hundred point one two five dollars"},
                            {"$15/hr", "fifteen dollars per hour"},
                            {"$100.5/mo", "one hundred dollars fifty cents per month"},
                            {"$5 / wk", "five dollars per week"},
                        });
}

// The sign must come first and be followed by an unsigned number, so $-5, -$5 and 5$ all fail.
// Rate units are matched exactly: /hr is known, /h is not. "$5." alone is five dollars, but the
// bare point is refused once a scale letter follows. The row of twenty nines is larger than an
// unsigned 64-bit integer can hold.
TEST(WrittenMoney, DeclinesOtherSpans) {
    expect_cases(parse, {
                            {"$15/h", std::nullopt},
                            {"$-5", std::nullopt},
                            {"-$5", std::nullopt},
                            {"5$", std::nullopt},
                            {"$", std::nullopt},
                            {"$.", std::nullopt},
                            {"$,", std::nullopt},
                            {"$5.M", std::nullopt},
                            {"$2,5.5M", std::nullopt},
                            {"$5 dollars", std::nullopt},
                            {"USD 5", std::nullopt},
                            {"$99999999999999999999", std::nullopt},
                            {"", std::nullopt},
                        });
}

} // namespace
} // namespace textnorm::tn::en::money
