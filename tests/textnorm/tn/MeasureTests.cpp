/*
 * Checks how parse turns a number followed by a unit into words, covering unit choice, plural
 * forms, compound shapes and the spans it must leave alone. The rows go through expect_cases, with
 * std::nullopt standing for a declined span. Several accepted rows have a near twin in the
 * declining test, so a change to the accepted shapes should be weighed against both.
 */
#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/src/tn/en/Measure.h"

namespace textnorm::tn::en::measure {
namespace {

using textnorm::testing::expect_cases;

// The unit is singular for exactly 1 or -1 written as a whole number; 0 and 1.0 take the plural,
// so "1.0 kg" ends in "kilograms". Percent, hertz and "p s i" have one form for both. Whole
// numbers put "and" after the hundreds, as in 125 mph, and a decimal with no leading digit gains a
// "zero". Grouping commas do not affect the value.
TEST(WrittenMeasure, NumbersWithUnits) {
    expect_cases(parse, {
                            {"5 km", "five kilometers"},
                            {"5km", "five kilometers"},
                            {"1 km", "one kilometer"},
                            {"0 km", "zero kilometers"},
                            {"3 sq ft", "three square feet"},
                            {"5 m/s", "five meters per second"},
                            {"125 mph", "one hundred and twenty five miles per hour"},
                            {"72\u00B0F", "seventy two degrees Fahrenheit"},
                            {"72 F", "seventy two degrees Fahrenheit"},
                            {"-40 \u00B0C", "minus forty degrees Celsius"},
                            {"-1 \u00B0C", "minus one degree Celsius"},
                            {"100%", "one hundred percent"},
                            {"1%", "one percent"},
                            {"2.5 kg", "two point five kilograms"},
                            {"1.0 kg", "one point zero kilograms"},
                            {".5 kg", "zero point five kilograms"},
                            {"1,000 km", "one thousand kilometers"},
                            {"1995 s", "one thousand nine hundred and ninety five seconds"},
                            {"3 psi", "three p s i"},
                            {"1 Hz", "one hertz"},
                            {"2 hrs", "two hours"},
                            {"16 GB", "sixteen gigabytes"},
                            {"5 million km", "five million kilometers"},
                        });
}

// A unit hyphenated to a decimal stays singular, so 2.5-inch gives "inch" and not "inches". In
// dimensions the x may be in either case, and the unit is said once, after the second number. A
// rate may lack a unit before the slash, as in 20/s, or have one on each side, as in mg/ml, where
// only the first is plural.
TEST(WrittenMeasure, DimensionsHyphenatedUnitsAndRates) {
    expect_cases(parse, {
                            {"10x20 m2", "ten by twenty square meters"},
                            {"10x20 m\u00B2", "ten by twenty square meters"},
                            {"3X4 ft2", "three by four square feet"},
                            {"2.5-inch", "two point five inch"},
                            {"1.5x", "one point five x"},
                            {"1,000.5-foot", "one thousand point five foot"},
                            {"5 mg/ml", "five milligrams per milliliter"},
                            {"20/s", "twenty per second"},
                            {"1,000/h", "one thousand per hour"},
                        });
}

// Unit case matters: "5 km" is read, "5 KM" is not. Leaving out the space works for 5km but not
// for 5m or 72F, although "72 F" is read. 1990 s is declined while 1995 s above is a count of
// seconds. A hyphenated unit needs a decimal (2.5-inch, not 5-inch), and a scale word needs a
// whole number (5 million km, not 2.5 million km).
TEST(WrittenMeasure, DeclinesOtherSpans) {
    expect_cases(parse, {
                            {"5 KM", std::nullopt},
                            {"72F", std::nullopt},
                            {"5m", std::nullopt},
                            {"km", std::nullopt},
                            {"1990 s", std::nullopt},
                            {"2.5 million km", std::nullopt},
                            {"+5 km", std::nullopt},
                            {"5-inch", std::nullopt},
                            {"10 x 20 m2", std::nullopt},
                            {"5. kg", std::nullopt},
                            {". kg", std::nullopt},
                            {"1.2.3 kg", std::nullopt},
                            {"5 kb", std::nullopt},
                            {"a/s", std::nullopt},
                            {"", std::nullopt},
                        });
}

} // namespace
} // namespace textnorm::tn::en::measure
