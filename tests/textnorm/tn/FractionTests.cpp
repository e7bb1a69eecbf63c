/*
 * Checks how parse reads written fractions. Each test hands parse and a table to expect_cases,
 * where a row pairs a span with its spoken form, or with std::nullopt when the span must be
 * declined. The tables share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/src/tn/en/Fraction.h"

namespace textnorm::tn::en::fraction {
namespace {

using textnorm::testing::expect_cases;

// Denominators 2 and 4 have their own words, half and quarter; the other denominators above 1 are
// ordinals, plural once the numerator passes one, so 5/8 gives "five eighths". Denominator 1
// switches to "over", and a zero denominator is still read, as "zeroth". An ordinal ending after
// the digits adds nothing: 1/4th equals 1/4.
TEST(WrittenFraction, PlainFractions) {
    expect_cases(parse, {
                            {"1/2", "one half"},
                            {"3/4", "three quarters"},
                            {"1/3", "one third"},
                            {"5/8", "five eighths"},
                            {"1/10", "one tenth"},
                            {"7/100", "seven one hundredths"},
                            {"-3/4", "minus three quarters"},
                            {"3/1", "three over one"},
                            {"1/4th", "one quarter"},
                            {"1/3RD", "one third"},
                            {"1/0", "one zeroth"},
                            {"2/0", "two zeroths"},
                            {"1 / 2", "one half"},
                        });
}

// The whole part is joined with "and". Only a single half changes its wording here: 2 1/2 ends in
// "a half", while 3 1/3 keeps "one third".
TEST(WrittenFraction, MixedNumbers) {
    expect_cases(parse, {
                            {"2 1/2", "two and a half"},
                            {"1 3/4", "one and three quarters"},
                            {"3 1/3", "three and one third"},
                            {"2 1 / 2", "two and a half"},
                        });
}

// One space on each side of the slash is accepted in the tables above, but two are not. Both sides
// must be digits, and a second slash or a leading word declines the whole span instead of reading
// part of it.
TEST(WrittenFraction, DeclinesOtherSpans) {
    expect_cases(parse, {
                            {"1  /  2", std::nullopt},
                            {"1/2/3", std::nullopt},
                            {"x/4", std::nullopt},
                            {"1/four", std::nullopt},
                            {"12", std::nullopt},
                            {"a 1/2", std::nullopt},
                            {"1/", std::nullopt},
                        });
}

} // namespace
} // namespace textnorm::tn::en::fraction
