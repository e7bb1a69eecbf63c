/*
 * Reads quantities with units aloud: "2.5-inch", "10x20 m2", "5 kg" and "5 mg/ml". parse tries one
 * reader for each of these forms in turn, and the first that gives a result wins. A reader that
 * does not recognise its form gives none, which hands the text on to the next. Unit names come
 * from the table in UNITS, except that dimensions have their own table and a hyphenated unit is
 * spoken as written.
 */
#include "textnorm/src/tn/en/Measure.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/NumberWords.h"

namespace textnorm::tn::en::measure {

namespace {

// Keys compare exactly, case included: KB is a unit, kb is not.
const std::unordered_map<std::string_view, UnitInfo>& UNITS() {
    // Each key maps to the spoken singular and plural, which are the same for units such as "Hz"
    // and "%". Spellings of one unit, such as "lb" and "lbs", need an entry each because lookups
    // are exact.
    static const std::unordered_map<std::string_view, UnitInfo> units{
        {"mm", {"millimeter", "millimeters"}},
        {"cm", {"centimeter", "centimeters"}},
        {"m", {"meter", "meters"}},
        {"km", {"kilometer", "kilometers"}},
        {"in", {"inch", "inches"}},
        {"ft", {"foot", "feet"}},
        {"yd", {"yard", "yards"}},
        {"mi", {"mile", "miles"}},
        {"mg", {"milligram", "milligrams"}},
        {"g", {"gram", "grams"}},
        {"kg", {"kilogram", "kilograms"}},
        {"lb", {"pound", "pounds"}},
        {"lbs", {"pound", "pounds"}},
        {"oz", {"ounce", "ounces"}},
        {"t", {"ton", "tons"}},
        {"ml", {"milliliter", "milliliters"}},
        {"l", {"liter", "liters"}},
        {"L", {"liter", "liters"}},
        {"gal", {"gallon", "gallons"}},
        {"km/h", {"kilometer per hour", "kilometers per hour"}},
        {"kmh", {"kilometer per hour", "kilometers per hour"}},
        {"kph", {"kilometer per hour", "kilometers per hour"}},
        {"mph", {"mile per hour", "miles per hour"}},
        {"m/s", {"meter per second", "meters per second"}},
        {"mbps", {"megabit per second", "megabits per second"}},
        {"gbps", {"gigabit per second", "gigabits per second"}},
        {"kbps", {"kilobit per second", "kilobits per second"}},
        {"s", {"second", "seconds"}},
        {"sec", {"second", "seconds"}},
        {"min", {"minute", "minutes"}},
        {"h", {"hour", "hours"}},
        {"hr", {"hour", "hours"}},
        {"hrs", {"hour", "hours"}},
        {"\u00B0C", {"degree Celsius", "degrees Celsius"}},
        {"C", {"degree Celsius", "degrees Celsius"}},
        {"\u00B0F", {"degree Fahrenheit", "degrees Fahrenheit"}},
        {"F", {"degree Fahrenheit", "degrees Fahrenheit"}},
        {"\u00B0K", {"kelvin", "kelvin"}},
        {"KB", {"kilobyte", "kilobytes"}},
        {"MB", {"megabyte", "megabytes"}},
        {"GB", {"gigabyte", "gigabytes"}},
        {"TB", {"terabyte", "terabytes"}},
        {"sq ft", {"square foot", "square feet"}},
        {"sq m", {"square meter", "square meters"}},
        {"sq km", {"square kilometer", "square kilometers"}},
        {"mm\u00B3", {"cubic millimeter", "cubic millimeters"}},
        {"cm\u00B3", {"cubic centimeter", "cubic centimeters"}},
        {"m\u00B3", {"cubic meter", "cubic meters"}},
        {"km\u00B3", {"cubic kilometer", "cubic kilometers"}},
        {"Hz", {"hertz", "hertz"}},
        {"kHz", {"kilohertz", "kilohertz"}},
        {"MHz", {"megahertz", "megahertz"}},
        {"GHz", {"gigahertz", "gigahertz"}},
        {"psi", {"p s i", "p s i"}},
        {"atm", {"atmosphere", "atmospheres"}},
        {"%", {"percent", "percent"}},
    };
    return units;
}

// The unit keys, longest first, so that "sq ft" is tried before "ft".
const std::vector<std::string_view>& keys_longest_first() {
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> sorted;
        for (const auto& entry : UNITS()) {
            sorted.push_back(entry.first);
        }
        // The hash map has no fixed order of its own, so keys of equal length are sorted by their
        // text. This makes the order in which they are tried fully determined.
        std::sort(sorted.begin(), sorted.end(), [](std::string_view a, std::string_view b) {
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        });
        return sorted;
    }();
    return keys;
}

// Only the plural is kept, because parse_dimensions uses it whatever the two sizes are. The forms
// with a plain digit and with a raised one are separate entries, as the unit is compared exactly.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> dimensionUnits{{
    {"m2", "square meters"},
    {"m\u00B2", "square meters"},
    {"m3", "cubic meters"},
    {"m\u00B3", "cubic meters"},
    {"km2", "square kilometers"},
    {"km\u00B2", "square kilometers"},
    {"cm2", "square centimeters"},
    {"cm\u00B2", "square centimeters"},
    {"mm2", "square millimeters"},
    {"mm\u00B2", "square millimeters"},
    {"ft2", "square feet"},
    {"km3", "cubic kilometers"},
    {"km\u00B3", "cubic kilometers"},
}};

std::optional<std::string> words_of_digits(std::string_view digits) {
    const auto value = parse_u128(digits);
    if (!value) {
        return std::nullopt;
    }
    return number_to_words_and(*value);
}

// 2.5-inch two point five inch; 1.5x one point five x.
std::optional<std::string> parse_hyphenated_unit(std::string_view text) {
    std::string_view number;
    std::string_view unit;
    // A leading minus also lands here: in "-2.5 kg" the part after the hyphen is "2.5 kg", which
    // is not all letters, so the text is left to the later readers.
    if (const std::size_t hyphen = text.find('-'); hyphen != std::string_view::npos) {
        number = text.substr(0, hyphen);
        unit = text.substr(hyphen + 1);
        if (!all_letters(unit)) {
            return std::nullopt;
        }
    } else if (text.ends_with('x') || text.ends_with('X')) {
        number = text.substr(0, text.size() - 1);
        unit = "x";
    } else {
        return std::nullopt;
    }
    const std::size_t point = number.find('.');
    // Only numbers with a point are read here; "5-inch" and "10x" give none.
    if (point == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view fraction = number.substr(point + 1);
    const auto integer = words_of_digits(without(number.substr(0, point), ','));
    if (!all_digits(fraction) || !integer) {
        return std::nullopt;
    }
    // The unit is not looked up and gets no plural: "2.5-inch" keeps "inch".
    return *integer + " point " + spell_digits(fraction) + " " + std::string(unit);
}

// 10x20 m2 ten by twenty square meters.
std::optional<std::string> parse_dimensions(std::string_view text) {
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view unit = text.substr(space + 1);
    // All the text after the first space must be the unit. "10 x 20 m2" is therefore not matched,
    // since its rest is "x 20 m2".
    const auto found = std::find_if(dimensionUnits.begin(), dimensionUnits.end(),
                                    [unit](const auto& entry) { return entry.first == unit; });
    if (found == dimensionUnits.end()) {
        return std::nullopt;
    }
    const std::string_view size = text.substr(0, space);
    const std::size_t times = size.find_first_of("xX");
    if (times == std::string_view::npos) {
        return std::nullopt;
    }
    const auto width = words_of_digits(size.substr(0, times));
    const auto height = words_of_digits(size.substr(times + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return *width + " by " + *height + " " + std::string(found->second);
}

// Tells whether the key at the end of the text stands as a unit of its own. The text must already
// be known to end with the key. In "5 km" the key "m" is refused because a "k" comes before it.
bool at_unit_boundary(std::string_view text, std::string_view key) {
    if (text.size() == key.size()) {
        return true;
    }
    const char before = text[text.size() - key.size() - 1];
    // A one-letter unit glued to a number (72F, 5m) is too likely something else.
    if (key.size() == 1 && is_letter(key.front())) {
        // "72 F" passes and "72F" does not. The "%" key is not a letter, so "50%" is judged by the
        // looser rule below.
        return before == ' ';
    }
    return before == ' ' || is_digit(before);
}

bool is_scale_word(std::string_view lowered) {
    return lowered == "million" || lowered == "billion" || lowered == "thousand" || lowered == "trillion";
}

// The number before one unit key, or none to let the next key try.
std::optional<std::string> read_quantity(std::string_view numberPart, std::string_view key,
                                         const UnitInfo& unit) {
    // 1990 s is a decade, not a duration.
    if (key == "s" && numberPart.size() == 4 && all_digits(numberPart) && *parse_u32(numberPart) % 10 == 0) {
        // Four digits ending in zero are held back, while "1995 s" is still read as seconds.
        return std::nullopt;
    }
    if (contains_white_space(numberPart)) {
        const auto words = split_white_space(numberPart);
        const std::string scale = ascii_lower(words.back());
        // The pointer difference is the offset of the last word, so it needs split_white_space to
        // return views into numberPart itself and not into a copy. In "5 million" the offset is 2,
        // which leaves "5" after trimming.
        const std::string_view before = trim(numberPart.substr(0, words.back().data() - numberPart.data()));
        if (is_scale_word(scale)) {
            if (const auto number = words_of_digits(without(before, ','))) {
                // After a scale word the unit is plural even for one: "1 million km" gives "one
                // million kilometers".
                return *number + " " + scale + " " + std::string(unit.plural);
            }
        }
    }
    std::string_view signedNumber = numberPart;
    const bool negative = signedNumber.starts_with('-');
    if (negative) {
        signedNumber = trim(signedNumber.substr(1));
    }
    const std::string number = without(signedNumber, ',');
    // A space inside the number is refused here as well, so "5 10 kg" gives none once its last
    // word has proved not to be a scale word.
    if (number.empty() || number.find_first_not_of("0123456789.") != std::string::npos) {
        return std::nullopt;
    }
    const std::string_view sign = negative ? "minus " : "";
    if (number.find('.') != std::string::npos) {
        const auto pieces = split(number, '.');
        // "5. kg" has no fraction to speak.
        if (pieces.size() != 2 || pieces[1].empty()) {
            return std::nullopt;
        }
        std::int64_t integer = 0;
        // Missing integer digits count as zero: ".5 kg" gives "zero point five kilograms".
        if (!pieces[0].empty()) {
            const auto value = parse_digits_i64(pieces[0]);
            if (!value) {
                return std::nullopt;
            }
            integer = *value;
        }
        // The cast cannot turn a negative value into a huge one, because the sign was taken off
        // and only digits and points were let through. A decimal always takes the plural: "1.0 kg"
        // gives "one point zero kilograms".
        return std::string(sign) + number_to_words_and(static_cast<u128>(integer)) + " point " +
               spell_digits(pieces[1]) + " " + std::string(unit.plural);
    }
    const auto value = parse_u128(number);
    if (!value) {
        return std::nullopt;
    }
    // The sign plays no part in the choice of singular, as value holds the digits alone: "-1 kg"
    // gives "minus one kilogram". Zero takes the plural.
    return std::string(sign) + number_to_words_and(*value) + " " +
           std::string(*value == 1 ? unit.singular : unit.plural);
}

std::optional<std::string> parse_number_and_unit(std::string_view text) {
    const auto& units = UNITS();
    // A key that fits the ending but not the number does not end the search; the shorter keys are
    // still tried. For "5 sq m" the key "sq m" comes before "m" and gives "five square meters".
    for (std::string_view key : keys_longest_first()) {
        if (!text.ends_with(key) || !at_unit_boundary(text, key)) {
            continue;
        }
        const std::string_view numberPart = trim(text.substr(0, text.size() - key.size()));
        // The text was a bare unit, such as "km", with nothing to count.
        if (numberPart.empty()) {
            continue;
        }
        if (auto spoken = read_quantity(numberPart, key, units.at(key))) {
            return spoken;
        }
    }
    return std::nullopt;
}

// 5 mg/ml five milligrams per milliliter; 20/s twenty per second.
std::optional<std::string> parse_per_unit(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view left = trim(text.substr(0, slash));
    const auto& units = UNITS();
    // The whole text after the slash must be a key, so "20/s" is found and "20/3 s" is not.
    const auto unit = units.find(trim(text.substr(slash + 1)));
    if (unit == units.end()) {
        return std::nullopt;
    }
    // This call back into parse goes one level deep at most, since the text before the first slash
    // holds no slash itself. It reads "5 mg" as "five milligrams"; a plain "20" has no unit, gives
    // none and is read as a number below.
    auto spoken = parse(left);
    if (!spoken) {
        spoken = words_of_digits(without(left, ','));
    }
    if (!spoken) {
        return std::nullopt;
    }
    return *spoken + " per " + std::string(unit->second.singular);
}

} // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = trim(span);
    if (text.empty()) {
        return std::nullopt;
    }
    if (auto spoken = parse_hyphenated_unit(text)) {
        return spoken;
    }
    if (auto spoken = parse_dimensions(text)) {
        return spoken;
    }
    if (auto spoken = parse_number_and_unit(text)) {
        return spoken;
    }
    // Rates with a key of their own, such as "60 km/h", have been read by parse_number_and_unit
    // before this point. What remains are pairs such as "5 mg/ml", whose two sides are looked up
    // separately.
    return parse_per_unit(text);
}

} // namespace textnorm::tn::en::measure
