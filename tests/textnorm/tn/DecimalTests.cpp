/*
 * Checks how written decimals and numbers with a scale word are read aloud. All cases go through
 * parse, which needs a decimal point or a scale to accept a number and otherwise gives
 * std::nullopt.
 */
#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/src/tn/en/Decimal.h"

namespace textnorm::tn::en::decimal {
namespace {

using textnorm::testing::expect_cases;

TEST(WrittenDecimal, ReadsTheDigitsAfterThePointOneByOne) {
    // Before the point the digits form one number, so 007 is "seven"; after it each digit is
    // spoken, zeros included. With nothing before the point, no "zero" is added.
    expect_cases(parse, {
                            {"3.14", "three point one four"},
                            {"0.05", "zero point zero five"},
                            {"-1.5", "minus one point five"},
                            {"007.5", "seven point five"},
                            {".5", "point five"},
                            {"-.5", "minus point five"},
                        });
}

TEST(WrittenDecimal, KeepsAScaleAsWritten) {
    // A scale makes a whole number acceptable. "billion" may touch the digits, but K needs a
    // space: "2.5 K" is read and "1.5K" is declined.
    expect_cases(parse, {
                            {"1.5 billion", "one point five billion"},
                            {"1.5billion", "one point five billion"},
                            {"2.5 trillion", "two point five trillion"},
                            {"3.2 quadrillion", "three point two quadrillion"},
                            {"5 million", "five million"},
                            {"-5 million", "minus five million"},
                            {"2.5 K", "two point five K"},
                            {"5 K", "five K"},
                        });
}

TEST(WrittenDecimal, DeclinesOtherSpans) {
    // Scale words match in lower case only, and plus signs and grouping commas are refused. The
    // twenty nines exceed the range of a 64-bit integer.
    expect_cases(parse, {
                            {"5", std::nullopt},
                            {"5.5.5", std::nullopt},
                            {"5.", std::nullopt},
                            {"1.5 Billion", std::nullopt},
                            {"1.5K", std::nullopt},
                            {"K", std::nullopt},
                            {"million", std::nullopt},
                            {"+1.5", std::nullopt},
                            {"1,000.5", std::nullopt},
                            {"99999999999999999999.5", std::nullopt},
                            {"", std::nullopt},
                        });
}

} // namespace
} // namespace textnorm::tn::en::decimal
