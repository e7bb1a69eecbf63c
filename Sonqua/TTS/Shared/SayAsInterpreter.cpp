/*
 * Turns the content of a say-as element into the words to be spoken, picking a reader by the
 * interpret-as value. The readers pull integers out of the trimmed content and build phrases from
 * a few shared helpers: spell for cardinals, ordinalWord for ordinals and interpretYear for years.
 * Where a reader cannot make sense of its input it mostly hands the text back as written, so
 * interpret reports no error of its own. Nothing is kept between calls but constant tables and
 * compiled patterns.
 */
#include "Sonqua/TTS/Shared/SayAsInterpreter.h"

#include <array>
#include <cstdint>
#include <vector>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/NumberSpellOut.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/Shared/Speech/TextPieces.h"
#include "Sonqua/TTS/Shared/SpeechCharacters.h"

namespace sonqua {

namespace {

// The empty entry at 0 makes the index equal the number; ordinalWord looks up 1 to 19 only.
constexpr std::array<std::string_view, 20> ordinalWords{
    "",           "first",     "second",    "third",       "fourth",     "fifth",      "sixth",
    "seventh",    "eighth",    "ninth",     "tenth",       "eleventh",   "twelfth",    "thirteenth",
    "fourteenth", "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth",
};

// Index 0 is a filler, so that month 1 is January; monthName checks the range before it indexes.
constexpr std::array<std::string_view, 13> monthNames{
    "",     "January", "February",  "March",   "April",    "May",      "June",
    "July", "August",  "September", "October", "November", "December",
};

constexpr std::array<std::string_view, 10> digitWords{
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
};

// \d is any Unicode decimal digit; the integer parse then drops the non-ASCII ones.
const platform::RegularExpression& digitPattern() {
    static const platform::RegularExpression pattern("\\d+");
    return pattern;
}

const platform::RegularExpression& minutePattern() {
    // The mark must follow the digits directly; they are the group that firstCapturedNumber reads.
    static const platform::RegularExpression pattern("(\\d+)'");
    return pattern;
}

const platform::RegularExpression& secondPattern() {
    static const platform::RegularExpression pattern("(\\d+)\"");
    return pattern;
}

std::string_view blanksTrimmed(std::string_view text) {
    return platform::trimmingSpacesAndTabs(text);
}

bool endsWith(std::string_view text, std::string_view suffix) {
    // The size test comes first because the subtraction would wrap for a suffix longer than the
    // text. An empty suffix matches any text.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The characters of `text` that pass `keep`, in order.
template <typename Keep> std::string keptCharacters(std::string_view text, Keep keep) {
    std::string kept;
    platform::visitGraphemes(text, [&](std::size_t begin, std::size_t end) {
        const std::string_view character = text.substr(begin, end - begin);
        if (keep(character)) {
            kept += character;
        }
        return true;
    });
    return kept;
}

// Drops signs, separators and letters alike, so "21st" becomes "21" and "555-0123" becomes
// "5550123".
std::string numericCharacters(std::string_view text) {
    return keptCharacters(text,
                          [](std::string_view character) { return SpeechCharacters::isNumeric(character); });
}

std::string spell(std::int64_t number) {
    // Falls back to plain digits when the number has no spelling, so callers can join the result
    // without a check.
    return platform::NumberSpellOut::spellOut(number).value_or(std::to_string(number));
}

std::string addOrdinalSuffix(std::string words, std::int64_t number) {
    // Remainders keep the sign of the number, so negative numbers never take the teens' or the
    // digits' endings.
    const std::int64_t lastTwo = number % 100;
    // Tested before the last digit because 12 ends in 2 but its word does not end in "two": 112
    // would otherwise fall through to the plain suffix and end in "twelveth" instead of "twelfth".
    if (lastTwo == 11 || lastTwo == 12 || lastTwo == 13) {
        constexpr std::array<std::pair<std::string_view, std::string_view>, 3> teens{{
            {"eleven", "eleventh"},
            {"twelve", "twelfth"},
            {"thirteen", "thirteenth"},
        }};
        for (const auto& [ending, replacement] : teens) {
            if (endsWith(words, ending)) {
                return words.substr(0, words.size() - ending.size()) + std::string(replacement);
            }
        }
    }
    // Indexed by the last digit. The pairs left empty, for 4, 6 and 7, take a plain "th" below.
    // The "y" of 0 serves the tens: forty becomes fortieth, while one hundred does not end in "y"
    // and becomes one hundredth.
    constexpr std::array<std::pair<std::string_view, std::string_view>, 10> lastDigitEndings{{
        {"y", "ieth"},
        {"one", "first"},
        {"two", "second"},
        {"three", "third"},
        {"", ""},
        {"five", "fifth"},
        {"", ""},
        {"", ""},
        {"eight", "eighth"},
        {"nine", "ninth"},
    }};
    const std::int64_t lastDigit = number % 10;
    // A negative remainder must not reach the array index. For 21 the digit is 1, the words end in
    // "one", and that ending is replaced by "first"; for -21 it is -1 and "th" is added.
    if (lastDigit >= 0) {
        const auto& [ending, replacement] = lastDigitEndings[static_cast<std::size_t>(lastDigit)];
        // The empty check is needed since an empty ending would match any words and return them
        // with no suffix at all.
        if (!ending.empty() && endsWith(words, ending)) {
            return words.substr(0, words.size() - ending.size()) + std::string(replacement);
        }
    }
    return words + "th";
}

std::string ordinalWord(std::int64_t number) {
    // The table covers the irregular small ordinals. Zero and numbers from 20 up go through their
    // cardinal words, so 0 gives "zeroth".
    if (number >= 1 && number <= 19) {
        return std::string(ordinalWords[static_cast<std::size_t>(number)]);
    }
    if (std::optional<std::string> words = platform::NumberSpellOut::spellOut(number)) {
        return addOrdinalSuffix(std::move(*words), number);
    }
    return std::to_string(number) + "th";
}

std::string interpretYear(std::int64_t year) {
    // Only four-digit years are read in pairs; 476 or 12000 is spoken as an ordinary number.
    if (year < 1000 || year > 9999) {
        return spell(year);
    }
    const std::int64_t high = year / 100;
    const std::int64_t low = year % 100;
    // A year ending in 00 has no second pair to speak: 1900 gives "nineteen hundred", with 2000 as
    // the exception.
    if (low == 0) {
        return year == 2000 ? "two thousand" : spell(high) + " hundred";
    }
    // Must come before the general "oh" form at the end, which would read 2005 as "twenty oh five"
    // instead of "two thousand five".
    if (year >= 2001 && year <= 2009) {
        return "two thousand " + spell(low);
    }
    if (low >= 10) {
        return spell(high) + " " + spell(low);
    }
    // Only 1 to 9 are left for the last two digits here: 1905 gives 19 and 5, "nineteen oh five".
    return spell(high) + " oh " + spell(low);
}

std::string interpretCharacters(std::string_view body) {
    std::string spaced;
    platform::visitGraphemes(body, [&](std::size_t begin, std::size_t end) {
        // The space goes in front of each character but the first, so "A1" becomes "A 1" with no
        // blank at the end. Working on clusters keeps an accent with its letter.
        if (begin > 0) {
            spaced += ' ';
        }
        spaced += body.substr(begin, end - begin);
        return true;
    });
    return spaced;
}

// A "." with a numeric character on each side: the number has a fraction, which a cardinal cannot
// read; dropping the point would say 12.5 as one hundred twenty-five.
bool hasDecimalPoint(std::string_view body) {
    const std::vector<std::string> characters = platform::graphemes(body);
    // Starting at 1 and stopping before the last character gives each candidate two neighbours.
    // Adding to the index, not subtracting from the size, also keeps an empty body from wrapping.
    for (std::size_t index = 1; index + 1 < characters.size(); ++index) {
        if (characters[index] == "." && SpeechCharacters::isNumeric(characters[index - 1]) &&
            SpeechCharacters::isNumeric(characters[index + 1])) {
            return true;
        }
    }
    return false;
}

std::string interpretCardinal(std::string_view body) {
    if (hasDecimalPoint(body)) {
        return std::string(body);
    }
    // Grouping commas fall away while the minus stays: "1,250" is read as 1250 and "-5" as a
    // negative number.
    const std::string kept = keptCharacters(body, [](std::string_view character) {
        return character == "-" || SpeechCharacters::isNumeric(character);
    });
    if (const std::optional<std::int64_t> number = platform::decimalInteger(kept)) {
        if (std::optional<std::string> words = platform::NumberSpellOut::spellOut(*number)) {
            return std::move(*words);
        }
    }
    // Reached when the kept characters are no integer that fits, or the number has no spelling;
    // the body is then returned with its separators.
    return std::string(body);
}

std::string interpretOrdinal(std::string_view body) {
    if (const std::optional<std::int64_t> number = platform::decimalInteger(numericCharacters(body))) {
        return ordinalWord(*number);
    }
    return std::string(body);
}

std::string interpretDigits(std::string_view body) {
    std::vector<std::string> words;
    platform::visitGraphemes(body, [&](std::size_t begin, std::size_t end) {
        const std::optional<std::int64_t> digit = platform::decimalInteger(body.substr(begin, end - begin));
        // Each character is parsed by itself, so leading zeros are spoken: "007" gives "zero zero
        // seven". Characters that are not digits are skipped, and a body without digits gives an
        // empty string.
        if (digit && *digit >= 0 && *digit <= 9) {
            words.emplace_back(digitWords[static_cast<std::size_t>(*digit)]);
        }
        return true;
    });
    return TextPieces::joined(words, " ");
}

std::vector<std::int64_t> extractDateComponents(std::string_view body) {
    std::vector<std::int64_t> components;
    // Any run of non-digits separates two components, so "2024-01-05" gives 2024, 1 and 5, with
    // the hyphens not read as minus signs.
    for (const platform::RegexMatch& match : digitPattern().matches(body)) {
        if (const std::optional<std::int64_t> number = platform::decimalInteger(match.matched)) {
            components.push_back(*number);
        }
    }
    return components;
}

std::optional<std::string> monthName(std::int64_t month) {
    if (month < 1 || month > 12) {
        return std::nullopt;
    }
    return std::string(monthNames[static_cast<std::size_t>(month)]);
}

// Empty when the components do not fill the order's fields or a month is out of range.
std::string formatDate(const std::vector<std::int64_t>& c, std::string_view order) {
    enum class Field { month, ordinal, year };
    struct Order {
        std::string_view name;
        std::vector<Field> fields;
    };
    static const std::array<Order, 8> orders{{
        {"mdy", {Field::month, Field::ordinal, Field::year}},
        {"dmy", {Field::ordinal, Field::month, Field::year}},
        {"ymd", {Field::year, Field::month, Field::ordinal}},
        {"md", {Field::month, Field::ordinal}},
        {"dm", {Field::ordinal, Field::month}},
        {"y", {Field::year}},
        {"m", {Field::month}},
        {"d", {Field::ordinal}},
    }};
    // An order that is not in the table keeps this first entry, "mdy", so an unknown format is
    // read like a missing one.
    const Order* chosen = &orders[0];
    for (const Order& candidate : orders) {
        if (candidate.name == order) {
            chosen = &candidate;
        }
    }
    // Needed before the loop, which reads one component per field. Surplus components are ignored:
    // "md" uses the first two of three.
    if (c.size() < chosen->fields.size()) {
        return {};
    }
    std::vector<std::string> words;
    // Field and component share an index, so the spoken order follows the written one.
    // "03/04/2021" starts "March fourth" as mdy and "third April" as dmy.
    for (std::size_t index = 0; index < chosen->fields.size(); ++index) {
        switch (chosen->fields[index]) {
        case Field::month: {
            std::optional<std::string> name = monthName(c[index]);
            // A month of 25, from "25/12/2024" read as mdy, gives up on the whole date, and
            // interpretDate then returns the body.
            if (!name) {
                return {};
            }
            words.push_back(std::move(*name));
            break;
        }
        case Field::ordinal:
            words.push_back(ordinalWord(c[index]));
            break;
        case Field::year:
            words.push_back(interpretYear(c[index]));
            break;
        }
    }
    return TextPieces::joined(words, " ");
}

std::string interpretDate(std::string_view body, std::optional<std::string_view> format) {
    const std::vector<std::int64_t> components = extractDateComponents(body);
    if (components.empty()) {
        return std::string(body);
    }
    // Lower-casing lets "DMY" find its entry; blanks around the format are not trimmed.
    const std::string order = format ? platform::lowercased(*format) : std::string("mdy");
    std::string text = formatDate(components, order);
    return text.empty() ? std::string(body) : text;
}

// The first match's number, 0 without a match or a number that does not parse.
std::int64_t firstCapturedNumber(const platform::RegularExpression& pattern, std::string_view body) {
    const std::vector<platform::RegexMatch> matches = pattern.matches(body);
    // Only the first match counts, and its group is checked before it is dereferenced below.
    if (matches.empty() || !matches.front().groups.at(0)) {
        return 0;
    }
    return platform::decimalInteger(*matches.front().groups.at(0)).value_or(0);
}

std::string interpretDuration(std::string_view body) {
    const std::int64_t minutes = firstCapturedNumber(minutePattern(), body);
    const std::int64_t seconds = firstCapturedNumber(secondPattern(), body);
    std::vector<std::string> parts;
    // Parts that are zero or absent are left out: 5'30" gives "five minutes thirty seconds" and
    // 0'30" only "thirty seconds". With both left out the body is returned as written.
    if (minutes >= 1) {
        parts.push_back(spell(minutes) + (minutes == 1 ? " minute" : " minutes"));
    }
    if (seconds >= 1) {
        parts.push_back(spell(seconds) + (seconds == 1 ? " second" : " seconds"));
    }
    return parts.empty() ? std::string(body) : TextPieces::joined(parts, " ");
}

std::string interpretClockTime(std::string_view body) {
    std::vector<std::int64_t> numbers;
    for (std::string_view piece : TextPieces::nonEmptyPieces(body, ':')) {
        // Trimming lets "10 : 05" parse. A piece that is no integer is not counted, and fewer than
        // two numbers leave the body as it was.
        if (const std::optional<std::int64_t> number = platform::decimalInteger(blanksTrimmed(piece))) {
            numbers.push_back(*number);
        }
    }
    if (numbers.size() < 2) {
        return std::string(body);
    }
    const std::int64_t hour = numbers[0];
    const std::int64_t minute = numbers[1];
    // Only the first two numbers are spoken. 9:00 gives "nine o'clock", 10:05 gives "ten oh five",
    // and 10:30 takes the plain form at the end.
    if (minute == 0) {
        return spell(hour) + " o'clock";
    }
    if (minute >= 1 && minute <= 9) {
        return spell(hour) + " oh " + spell(minute);
    }
    return spell(hour) + " " + spell(minute);
}

std::string interpretTime(std::string_view body) {
    // Quote marks are looked for before the colon, so a body holding both is read as a duration.
    if (body.find('\'') != std::string_view::npos || body.find('"') != std::string_view::npos) {
        return interpretDuration(body);
    }
    if (body.find(':') != std::string_view::npos) {
        return interpretClockTime(body);
    }
    return std::string(body);
}

std::string interpretTelephone(std::string_view body) {
    return interpretDigits(numericCharacters(body));
}

std::string spellFraction(std::int64_t numerator, std::int64_t denominator) {
    // Halves and quarters have words of their own; other denominators use the ordinal, with an "s"
    // unless the numerator is 1: 1/3 gives "one third", 2/3 "two thirds".
    if (denominator == 2) {
        return numerator == 1 ? "one half" : spell(numerator) + " halves";
    }
    if (denominator == 4) {
        return numerator == 1 ? "one quarter" : spell(numerator) + " quarters";
    }
    return spell(numerator) + " " + ordinalWord(denominator) + (numerator == 1 ? "" : "s");
}

std::optional<std::string> parseFractionPart(std::string_view text) {
    const std::vector<std::string_view> pieces = TextPieces::nonEmptyPieces(text, '/');
    // Exactly two non-empty pieces are required, so "1/2/3" and "/2" are refused.
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> numerator = platform::decimalInteger(blanksTrimmed(pieces[0]));
    const std::optional<std::int64_t> denominator = platform::decimalInteger(blanksTrimmed(pieces[1]));
    // Zero and negative denominators are refused here, so spellFraction sees only positive ones.
    if (!numerator || !denominator || *denominator <= 0) {
        return std::nullopt;
    }
    return spellFraction(*numerator, *denominator);
}

std::string interpretFraction(std::string_view body) {
    // A copy is changed, so the fallback at the end still sees the original body. The views in
    // pieces point into this copy, which must outlive them.
    std::string spaced(body);
    for (char& character : spaced) {
        if (character == '+') {
            character = ' ';
        }
    }
    const std::vector<std::string_view> pieces = TextPieces::nonEmptyPieces(spaced, ' ');
    // "1 1/2" and "1+1/2" both split into "1" and "1/2" and give "one and one half".
    if (pieces.size() == 2) {
        const std::optional<std::int64_t> whole = platform::decimalInteger(pieces[0]);
        if (whole) {
            if (std::optional<std::string> part = parseFractionPart(pieces[1])) {
                return spell(*whole) + " and " + *part;
            }
        }
    }
    // Also reached by fractions with blanks around the slash: "3 / 4" splits into three pieces
    // above, but here it is cut at the slash and trimmed to "three quarters".
    return parseFractionPart(body).value_or(std::string(body));
}

} // namespace

std::string SayAsInterpreter::interpret(std::string_view content, std::string_view interpretAs,
                                        std::optional<std::string_view> format) {
    const std::string lowered = platform::lowercased(interpretAs);
    // A view into lowered, which therefore has to stay alive, and unchanged, through the
    // comparisons below.
    const std::string_view kind = blanksTrimmed(lowered);
    const std::string_view body = blanksTrimmed(content);
    if (kind == "characters" || kind == "spell-out") {
        return interpretCharacters(body);
    }
    if (kind == "cardinal" || kind == "number") {
        return interpretCardinal(body);
    }
    if (kind == "ordinal") {
        return interpretOrdinal(body);
    }
    if (kind == "year") {
        if (const std::optional<std::int64_t> year = platform::decimalInteger(numericCharacters(body))) {
            return interpretYear(*year);
        }
        // Returns the content with its outer blanks, as for an unknown kind, whereas the readers
        // that fall back return the trimmed body.
        return std::string(content);
    }
    if (kind == "digits") {
        return interpretDigits(body);
    }
    if (kind == "date") {
        return interpretDate(body, format);
    }
    if (kind == "time") {
        return interpretTime(body);
    }
    if (kind == "telephone") {
        return interpretTelephone(body);
    }
    if (kind == "fraction") {
        return interpretFraction(body);
    }
    return std::string(content);
}

} // namespace sonqua
