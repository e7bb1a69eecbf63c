/*
 * Pins how a spoken number with a unit becomes a numeral with a symbol. The tables send whole
 * phrases through the parser, and the last test asks the unit table directly. The two can differ:
 * a unit the table knows may still be refused by the parser.
 */
#include "textnorm/src/itn/en/Measure.h"

#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/src/itn/en/MeasureUnits.h"

namespace textnorm::itn::en::measure {
namespace {

using textnorm::testing::expect_cases;

// Longer unit names must win over shorter ones inside them: "kilograms force" is "kgf", not "kg"
// with a word left over. A unit without a number, or a number without a unit, gives nothing.
TEST(ItnMeasure, NumberAndUnit) {
    expect_cases(parse, {
                            {"five kilograms", "5 kg"},
                            {"two point five kilometers", "2.5 km"},
                            {"minus ten degrees celsius", "-10 °C"},
                            {"five square meters", "5 m²"},
                            {"ten square feet", "10 sq ft"},
                            {"two square miles", "2 sq mi"},
                            {"three cubic meters", "3 m³"},
                            {"four cubic deci meters", "4 dm³"},
                            {"fifty percent", "50 %"},
                            {"five kilograms force", "5 kgf"},
                            {"five kilo watt hours", "5 kWh"},
                            {"six micrometers", "6 μm"},
                            {"kilograms", std::nullopt},
                            {"five", std::nullopt},
                            {"five seconds", std::nullopt},
                            {"ten minutes", std::nullopt},
                            {"two litres", std::nullopt},
                            {"five milli volts", std::nullopt},
                        });
}

// Miles per hour has a symbol of its own, while other rates are built from two symbols and a
// slash. A number straight before "per" leaves the top of the rate empty, as in "5 /m²".
TEST(ItnMeasure, RatesAndSpecialForms) {
    expect_cases(parse, {
                            {"sixty miles per hour", "60 mph"},
                            {"minus five miles per hour", "-5 mph"},
                            {"one hundred kilometers per hour", "100 km/h"},
                            {"ten meters per second", "10 m/s"},
                            {"five square meters per second", "5 m²/s"},
                            {"two kilograms force per square centimeter", "2 kgf/cm²"},
                            {"five per square meter", "5 /m²"},
                            {"five per cubic meter", "5 /m³"},
                            {"five kilograms per square meter", std::nullopt},
                            {"five dollars per kilogram", std::nullopt},
                        });
}

// Case carries meaning here, since a small m stands for milli and a capital M for mega. The byte
// units are expected in small letters, so capitals cannot be applied to each mega unit alike.
TEST(ItnMeasure, MegaAndGigaUnitsInCapitals) {
    expect_cases(parse, {
                            {"five megawatts", "5 MW"},
                            {"one megawatt", "1 MW"},
                            {"two gigawatts", "2 GW"},
                            {"three giga watt hours", "3 GWh"},
                            {"four mega watt hours", "4 MWh"},
                            {"one mega siemens", "1 MS"},
                            {"five milliliters", "5 ml"},
                            {"ten megabytes", "10 mb"},
                        });
}

// The exact size means that adding or removing a mapping needs a change here too. Blanks around a
// name are ignored. "second" and "litre" have symbols although the parser refuses "five seconds"
// and "two litres".
TEST(ItnMeasure, UnitSymbols) {
    EXPECT_EQ(get_unit_mappings().size(), 90u);
    EXPECT_EQ(get_unit_symbol("kilometer"), "km");
    EXPECT_EQ(get_unit_symbol(" hour "), "h");
    EXPECT_EQ(get_unit_symbol("litre"), "l");
    EXPECT_EQ(get_unit_symbol("second"), "s");
    EXPECT_EQ(get_unit_symbol("parsecs"), std::nullopt);
}

} // namespace
} // namespace textnorm::itn::en::measure
