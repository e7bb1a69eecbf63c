/*
 * Writes a spoken measure as a number, a space and a unit symbol. parse lower-cases and trims the
 * text, then tries special_forms for rates and, when that gives nothing, parse_number_and_unit for
 * a number followed by a unit. The two are linked: a general rate such as «ten meters per second»
 * is cut at " per ", its left side goes through parse_number_and_unit and its right side through
 * get_unit_symbol. A part that does not read leaves that path without a result.
 */
#include "textnorm/src/itn/en/Measure.h"

#include "Platform/Text/Trimming.h"
#include "textnorm/src/itn/SpokenText.h"
#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/Decimal.h"
#include "textnorm/src/itn/en/MeasureUnits.h"
#include "textnorm/src/itn/en/NumberWords.h"

namespace textnorm::itn::en::measure {

namespace {

constexpr std::string_view MILES_PER_HOUR = " miles per hour";
constexpr std::string_view KILOGRAMS_FORCE_PER_SQUARE_CENTIMETER = " kilograms force per square centimeter";

// Words with a spoken point go to the decimal reader, others to the 64-bit cardinal reader.
// Trimming comes first so that a leading "point " is recognised even after extra spaces.
std::optional<std::string> read_number(std::string_view words) {
    words = platform::trimmingWhitespace(words);
    if (words.find(" point ") != std::string_view::npos || words.starts_with("point ")) {
        return decimal::parse(words);
    }
    const auto value = cardinal::words_to_int64(words);
    if (!value) {
        return std::nullopt;
    }
    return to_decimal(*value);
}

// A unit word after "square" or "cubic": «five square meters» gives 5 m².
std::optional<std::pair<std::string, std::string>> power_unit(std::string_view sign, std::string_view text,
                                                              std::size_t at, std::string_view marker,
                                                              std::string_view power) {
    const auto symbol = get_unit_symbol(text.substr(at + marker.size()));
    if (!symbol) {
        return std::nullopt;
    }
    const auto number = read_number(text.substr(0, at));
    if (!number) {
        return std::nullopt;
    }
    std::string unit;
    // Square feet and square miles are written with "sq" in front, other units with the power
    // behind: «five square feet» gives 5 sq ft, «five cubic feet» 5 ft³.
    if (power == "²" && *symbol == "ft") {
        unit = "sq ft";
    } else if (power == "²" && *symbol == "mi") {
        unit = "sq mi";
    } else {
        unit = std::string(*symbol) + std::string(power);
    }
    return std::pair{std::string(sign) + *number, unit};
}

// «five per square meter» gives 5 /m²: a bare number before " per square ".
std::optional<std::string> per_power(std::string_view text, std::string_view marker, std::string_view power) {
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const auto number = read_number(text.substr(0, at));
    const auto symbol = get_unit_symbol(text.substr(at + marker.size()));
    if (!number || !symbol) {
        return std::nullopt;
    }
    // Feet and miles get no "sq" here: «five per square foot» gives 5 /ft².
    return *number + " /" + std::string(*symbol) + std::string(power);
}

// The order of the tests matters. Miles per hour stands before the general " per " branch, which
// would write 5 mi/h, and the square and cubic rates stand before it because their markers contain
// " per " too. Once a test matches, no later one is tried, even if its parts do not read.
std::optional<std::string> special_forms(std::string_view text) {
    if (text.ends_with(MILES_PER_HOUR)) {
        const auto number = read_number(text.substr(0, text.size() - MILES_PER_HOUR.size()));
        return number ? std::optional(*number + " mph") : std::nullopt;
    }
    if (text.ends_with(KILOGRAMS_FORCE_PER_SQUARE_CENTIMETER)) {
        const auto number =
            read_number(text.substr(0, text.size() - KILOGRAMS_FORCE_PER_SQUARE_CENTIMETER.size()));
        return number ? std::optional(*number + " kgf/cm²") : std::nullopt;
    }
    if (text.find(" per square ") != std::string_view::npos) {
        return per_power(text, " per square ", "²");
    }
    if (text.find(" per cubic ") != std::string_view::npos) {
        return per_power(text, " per cubic ", "³");
    }
    if (const std::size_t per = text.find(" per "); per != std::string_view::npos) {
        // The left side may carry a sign: «minus ten meters per second» gives -10 m/s. «five
        // gigabits per second» fails here, as " gigabits" alone is no key, and is then read by
        // parse through the " gigabits per second" row as 5 gbps.
        const auto first = parse_number_and_unit(text.substr(0, per));
        const auto second = get_unit_symbol(text.substr(per + 5));
        if (!first || !second) {
            return std::nullopt;
        }
        return first->first + " " + first->second + "/" + std::string(*second);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::pair<std::string, std::string>> parse_number_and_unit(std::string_view text) {
    std::string_view sign;
    if (text.starts_with("minus ")) {
        sign = "-";
        text.remove_prefix(6);
    }
    std::string_view numberWords;
    std::string unit;
    if (text.ends_with(MILES_PER_HOUR)) {
        numberWords = text.substr(0, text.size() - MILES_PER_HOUR.size());
        unit = "mph";
    } else if (const std::size_t square = text.rfind(" square "); square != std::string_view::npos) {
        // The power words are tested before the table, so «five square meters» is composed from
        // "m" and "²" and does not reach the " square meters" row.
        return power_unit(sign, text, square, " square ", "²");
    } else if (const std::size_t cubic = text.rfind(" cubic "); cubic != std::string_view::npos) {
        return power_unit(sign, text, cubic, " cubic ", "³");
    } else {
        // The first row that ends the text wins, and no later row is tried if the rest is not a
        // number. For «five kilo watt hours» the row " kilo watt hours" leaves «five», where "
        // hours" would leave «five kilo watt».
        for (const UnitMapping& row : get_unit_mappings()) {
            if (text.ends_with(row.spoken)) {
                numberWords = text.substr(0, text.size() - row.spoken.size());
                unit = row.symbol;
                break;
            }
        }
        if (unit.empty()) {
            return std::nullopt;
        }
    }
    const auto number = read_number(numberWords);
    if (!number) {
        return std::nullopt;
    }
    return std::pair{std::string(sign) + *number, unit};
}

std::optional<std::string> parse(std::string_view span) {
    // text is a view into lowered, so lowered has to live until the result is built.
    const std::string lowered = lower(span);
    const std::string_view text = platform::trimmingWhitespace(lowered);
    // A special form that does not read leaves the text to the generic reading, which
    // also understands a leading "minus" («minus five miles per hour»).
    if (auto written = special_forms(text)) {
        return written;
    }
    const auto measure = parse_number_and_unit(text);
    if (!measure) {
        return std::nullopt;
    }
    return measure->first + " " + measure->second;
}

} // namespace textnorm::itn::en::measure
