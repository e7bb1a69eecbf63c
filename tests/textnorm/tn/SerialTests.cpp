/*
 * Checks how codes mixing letters, digits and symbols are read piece by piece, with letters and
 * most separators kept as written. The first table fixes how each run of digits is spoken and the
 * second which spans are no code at all. Both go through expect_cases, with std::nullopt for a
 * declined span.
 */
#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/src/tn/en/Serial.h"

namespace textnorm::tn::en::serial {
namespace {

using textnorm::testing::expect_cases;

// A hyphen changes the digits after it: A380 is spelled out, but A-380 is "three hundred eighty".
// Runs of up to two digits are values, as are the round 100 and 3000, while F150 is spelled.
// Leading zeros force spelling, and so does the five-digit run in the SKU row. A number over a
// single letter becomes "per", as in 10/a; 12/ab keeps its slash.
TEST(SerialCode, Readings) {
    expect_cases(parse, {
                            {"A380", "A three eight zero"},
                            {"A-380", "A-three hundred eighty"},
                            {"B52", "B fifty two"},
                            {"B-52", "B-fifty two"},
                            {"F150", "F one five zero"},
                            {"A100", "A one hundred"},
                            {"Z3000", "Z three thousand"},
                            {"MP3", "MP three"},
                            {"R2D2", "R two D two"},
                            {"COVID-19", "COVID-nineteen"},
                            {"SKU-12345-XL", "SKU-one two three four five-XL"},
                            {"A0001", "A zero zero zero one"},
                            {"a1", "a one"},
                            {"A3", "A three"},
                            {"#1", "hash one"},
                            {"10/a", "ten per A"},
                            {"3/4", "three/four"},
                            {"12/ab", "twelve/ab"},
                            {"-5", "-five"},
                            {"5--", "five--"},
                            {"/5A", "/five A"},
                            {"2024", "two thousand twenty four"},
                            {"007", "zero zero seven"},
                            {"\u20AC5", "euro five"},
                        });
}

// Some short codes are refused while close relatives are read: A1 but not A3, AB2 but not MP3.
// Spaces, underscores and dots are not accepted, and a code needs a digit, so "ABC-" fails. The
// long rows exceed the signed 64-bit range.
TEST(SerialCode, DeclinesOtherSpans) {
    expect_cases(parse, {
                            {"A1", std::nullopt},
                            {"AB2", std::nullopt},
                            {"XY0", std::nullopt},
                            {"ABC-", std::nullopt},
                            {"A 1", std::nullopt},
                            {"A_1", std::nullopt},
                            {"A.1", std::nullopt},
                            {"A10000000000000000000", std::nullopt},
                            {"99999999999999999999/a", std::nullopt},
                            {"", std::nullopt},
                        });
}

} // namespace
} // namespace textnorm::tn::en::serial
