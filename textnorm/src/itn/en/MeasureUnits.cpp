/*
 * Maps spoken units to written symbols in two ways that share the UNITS table. get_unit_mappings
 * hands out the table for matching the end of a whole phrase, where row order decides, while
 * get_unit_symbol looks up a unit text already cut out of its phrase and falls back to BARE_UNITS.
 * Units found only in BARE_UNITS, such as «seconds» or «litres», therefore work after "per" but do
 * not make a measure behind a plain number. The declared array sizes have to equal the number of
 * rows, since std::array fills missing ones with empty views.
 */
#include "textnorm/src/itn/en/MeasureUnits.h"

#include <array>

#include "Platform/Text/Trimming.h"
#include "textnorm/src/itn/SpokenText.h"

namespace textnorm::itn::en::measure {

namespace {

// Mega and giga units are written in capitals (MW, GW, GWh, MS): the lower-case forms
// name milli units or milliseconds.
constexpr std::array<UnitMapping, 90> UNITS{{
    {" kilo watt hours", "kWh"},
    {" giga watt hours", "GWh"},
    {" mega watt hours", "MWh"},
    {" watt hours", "Wh"},
    {" kilograms force", "kgf"},
    {" astronomical units", "au"},
    {" miles per hour", "mph"},
    {" kilometers per hour", "km/h"},
    {" square kilometers", "km²"},
    {" square kilometer", "km²"},
    {" square meters", "m²"},
    {" square meter", "m²"},
    {" square feet", "sq ft"},
    {" square foot", "sq ft"},
    {" square miles", "sq mi"},
    {" square mile", "sq mi"},
    {" cubic meters", "m³"},
    {" cubic meter", "m³"},
    {" cubic deci meters", "dm³"},
    {" cubic decimeters", "dm³"},
    {" peta bytes", "pb"},
    {" petabytes", "pb"},
    {" giga bytes", "gb"},
    {" gigabytes", "gb"},
    {" mega bytes", "mb"},
    {" megabytes", "mb"},
    {" kilo bytes", "kb"},
    {" kilobytes", "kb"},
    {" kilobits", "kb"},
    {" bytes", "b"},
    {" megawatts", "MW"},
    {" megawatt", "MW"},
    {" kilowatts", "kW"},
    {" kilowatt", "kW"},
    {" gigawatts", "GW"},
    {" watts", "W"},
    {" watt", "W"},
    {" horsepower", "hp"},
    {" gigabits per second", "gbps"},
    {" gigabit per second", "gbps"},
    {" megabits per second", "mbps"},
    {" megabit per second", "mbps"},
    {" degrees celsius", "°C"},
    {" degree celsius", "°C"},
    {" degrees fahrenheit", "°F"},
    {" degree fahrenheit", "°F"},
    {" kelvin", "K"},
    {" megahertz", "mhz"},
    {" kilohertz", "khz"},
    {" hertz", "hz"},
    {" milli volt", "mv"},
    {" millivolts", "mv"},
    {" volts", "v"},
    {" volt", "v"},
    {" mega siemens", "MS"},
    {" micrometers", "μm"},
    {" micrometer", "μm"},
    {" nanometers", "nm"},
    {" nanometer", "nm"},
    {" millimeters", "mm"},
    {" millimeter", "mm"},
    {" centimeters", "cm"},
    {" centimeter", "cm"},
    {" kilometers", "km"},
    {" kilometer", "km"},
    {" meters", "m"},
    {" meter", "m"},
    {" feet", "ft"},
    {" foot", "ft"},
    {" miles", "mi"},
    {" mile", "mi"},
    {" ounces", "oz"},
    {" ounce", "oz"},
    {" kilograms", "kg"},
    {" kilogram", "kg"},
    {" grams", "g"},
    {" gram", "g"},
    {" kilo liters", "kl"},
    {" milliliters", "ml"},
    {" milliliter", "ml"},
    {" liters", "l"},
    {" liter", "l"},
    {" c c", "cc"},
    {" hectares", "ha"},
    {" hectare", "ha"},
    {" hours", "h"},
    {" hour", "h"},
    {" lumens", "lm"},
    {" lumen", "lm"},
    {" percent", "%"},
}};

// Consulted only when no key of the table answers.
constexpr std::array<UnitMapping, 38> BARE_UNITS{{
    {"foot", "ft"},       {"feet", "ft"},        {"mile", "mi"},       {"miles", "mi"},
    {"hour", "h"},        {"hours", "h"},        {"gram", "g"},        {"grams", "g"},
    {"meter", "m"},       {"meters", "m"},       {"liter", "l"},       {"litre", "l"},
    {"liters", "l"},      {"litres", "l"},       {"second", "s"},      {"seconds", "s"},
    {"minute", "min"},    {"minutes", "min"},    {"hectare", "ha"},    {"hectares", "ha"},
    {"kilogram", "kg"},   {"kilograms", "kg"},   {"kilometer", "km"},  {"kilometers", "km"},
    {"decimeter", "dm"},  {"decimeters", "dm"},  {"deci meter", "dm"}, {"deci meters", "dm"},
    {"nanometer", "nm"},  {"nanometers", "nm"},  {"centimeter", "cm"}, {"centimeters", "cm"},
    {"millimeter", "mm"}, {"millimeters", "mm"}, {"micrometer", "μm"}, {"micrometers", "μm"},
    {"milliliter", "ml"}, {"milliliters", "ml"},
}};

} // namespace

// The span refers to a constant table that lives as long as the program, so callers may keep it
// and the views in its rows.
std::span<const UnitMapping> get_unit_mappings() {
    return UNITS;
}

// The whole unit text must equal a key; matching its end is not enough. So «deci meters» misses
// UNITS, is found in BARE_UNITS as dm, and becomes dm³ when the caller read it after "cubic".
std::optional<std::string_view> get_unit_symbol(std::string_view unit) {
    unit = platform::trimmingWhitespace(unit);
    for (const UnitMapping& row : UNITS) {
        // Drops the leading space that the keys carry for matching phrase ends. An empty key would
        // make substr throw, so no row may have one.
        const std::string_view key = row.spoken.substr(1);
        // The second comparison accepts the singular where the table has just the plural:
        // «gigawatt» equals "gigawatts" without its "s" and gives GW.
        if (unit == key || unit == strip_suffix_repeats(key, "s")) {
            return row.symbol;
        }
    }
    // These rows have no leading space and are compared as they stand, so singular and plural are
    // both listed.
    for (const UnitMapping& row : BARE_UNITS) {
        if (unit == row.spoken) {
            return row.symbol;
        }
    }
    // An empty text ends here as well, since neither table has an empty key.
    return std::nullopt;
}

} // namespace textnorm::itn::en::measure
