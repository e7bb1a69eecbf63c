/*
 * Reads dates, decades, quarters, eras and bare years. parse trims the span and hands it to one
 * reader after another, the first result winning, so their order settles which form applies. The
 * readers share the field parsers for month, day and year, which return an empty optional for a
 * field out of range, and a reader then declines the whole span. Month names come out in lower
 * case, and most years pass through verbalize_year, which the address converter also uses for
 * house numbers.
 */
#include "textnorm/src/tn/en/Date.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/NumberWords.h"
#include "textnorm/src/tn/en/Ordinal.h"

namespace textnorm::tn::en::date {

namespace {

// Calendar order matters, as month_num_name indexes this by month number minus one.
constexpr std::array<std::string_view, 12> monthNames{"january",   "february", "march",    "april",
                                                      "may",       "june",     "july",     "august",
                                                      "september", "october",  "november", "december"};

// Keys are lower case and carry no period, the form parse_month brings its input to before
// comparing.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> monthForms{{
    {"jan", "january"},       {"january", "january"}, {"feb", "february"},
    {"february", "february"}, {"mar", "march"},       {"march", "march"},
    {"apr", "april"},         {"april", "april"},     {"may", "may"},
    {"jun", "june"},          {"june", "june"},       {"jul", "july"},
    {"july", "july"},         {"aug", "august"},      {"august", "august"},
    {"sep", "september"},     {"sept", "september"},  {"september", "september"},
    {"oct", "october"},       {"october", "october"}, {"nov", "november"},
    {"november", "november"}, {"dec", "december"},    {"december", "december"},
}};

// Holds the words that can close the reading of a round year; a last word missing here makes the
// decade reader decline.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> decadePlurals{{
    {"ten", "tens"},
    {"twenty", "twenties"},
    {"thirty", "thirties"},
    {"forty", "forties"},
    {"fifty", "fifties"},
    {"sixty", "sixties"},
    {"seventy", "seventies"},
    {"eighty", "eighties"},
    {"ninety", "nineties"},
    {"hundred", "hundreds"},
    {"thousand", "thousands"},
}};

std::string_view without_trailing(std::string_view text, char c) {
    while (text.ends_with(c)) {
        text.remove_suffix(1);
    }
    return text;
}

// The suffix must not be empty: every text ends with the empty string, so the loop would never
// stop.
std::string_view without_trailing(std::string_view text, std::string_view suffix) {
    while (text.ends_with(suffix)) {
        text.remove_suffix(suffix.size());
    }
    return text;
}

// The last word of the spoken year turned into its decade plural.
std::optional<std::string> pluralize_last_word(const std::string& words) {
    const std::size_t space = words.rfind(' ');
    // For "nineteen eighty" the space is at 8 and start is 9, giving "nineteen eighties"; a single
    // word such as "eighty" starts at 0.
    const std::size_t start = space == std::string::npos ? 0 : space + 1;
    const auto plural = pluralize_decade_word(std::string_view(words).substr(start));
    if (!plural) {
        return std::nullopt;
    }
    return words.substr(0, start) + std::string(*plural);
}

std::optional<std::string> parse_decade(std::string_view text) {
    std::string joined;
    // Closes the gap in "1980 s". joined is declared outside this block because text goes on as a
    // view of it.
    if (text.ends_with(" s")) {
        joined = std::string(text.substr(0, text.size() - 2)) + "s";
        text = joined;
    }
    if (!text.ends_with('s') || text.size() <= 1) {
        return std::nullopt;
    }
    std::string_view body = text.substr(0, text.size() - 1);
    if (body.starts_with('\'')) {
        body.remove_prefix(1);
    }
    if ((body.size() != 4 && body.size() != 2) || !all_digits(body)) {
        return std::nullopt;
    }
    // The check above leaves two or four digits, so parse_u32 has a value to dereference.
    const std::uint32_t value = *parse_u32(body);
    if (value % 10 != 0) {
        return std::nullopt;
    }
    if (body.size() == 4) {
        // Four digits with a leading zero, such as 0980s, are declined here, while two digits go
        // on to the plain number: '80s reads "eighties".
        return value >= 1000 ? pluralize_last_word(verbalize_year(value)) : std::nullopt;
    }
    return pluralize_last_word(number_to_words(value));
}

// Digits, optionally after one "+".
std::optional<std::uint32_t> parse_plus_u32(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    return parse_u32(text);
}

std::optional<std::string> parse_numeric(std::string_view text) {
    char separator = 0;
    for (char candidate : {'/', '-', '.'}) {
        // Exactly two of one separator are required, which guarantees the three parts indexed
        // below. With one slash and one hyphen no candidate reaches two, and the text is declined.
        if (std::count(text.begin(), text.end(), candidate) == 2) {
            separator = candidate;
            break;
        }
    }
    if (separator == 0) {
        return std::nullopt;
    }
    const auto parts = split(text, separator);
    // The parts are trimmed here because the number and year readers accept no white space, so "1
    // / 5 / 2024" still reads.
    const std::string_view p0 = trim(parts[0]);
    const std::string_view p1 = trim(parts[1]);
    const std::string_view p2 = trim(parts[2]);

    // A month name in front settles the order as month, day, year: Jan/5/2024 reads "january fifth
    // twenty twenty four".
    if (const auto month = parse_month(p0)) {
        const auto day = parse_day(p1);
        const auto year = parse_year_field(p2);
        if (!day || !year) {
            return std::nullopt;
        }
        return std::string(*month) + " " + ordinal_word(*day) + " " + *year;
    }
    // Four characters in front mean year, month, day, as in 2024-01-05. If that fails the text is
    // declined, without trying the orders below.
    if (p0.size() == 4) {
        const auto year = all_digits(p0) ? parse_u32(p0) : std::nullopt;
        const auto monthNumber = parse_u32(p1);
        const auto month = monthNumber ? month_num_name(*monthNumber) : std::nullopt;
        const auto day = parse_day(p2);
        if (!year || !month || !day) {
            return std::nullopt;
        }
        return std::string(*month) + " " + ordinal_word(*day) + " " + verbalize_year(*year);
    }
    const auto year = parse_year_field(p2);
    const auto a = parse_plus_u32(p0);
    const auto b = parse_plus_u32(p1);
    if (!year || !a || !b) {
        return std::nullopt;
    }
    // A first number above 12 can only be the day: 25/12/2024 has day 25 and month 12. 13/13/2024
    // fits neither this test nor the next and is declined.
    if (*a >= 13 && *a <= 31 && *b >= 1 && *b <= 12) {
        return "the " + ordinal_word(*a) + " of " + std::string(*month_num_name(*b)) + " " + *year;
    }
    // Two numbers that could both be months are read month first.
    if (*a >= 1 && *a <= 12 && *b >= 1 && *b <= 31) {
        return std::string(*month_num_name(*a)) + " " + ordinal_word(*b) + " " + *year;
    }
    return std::nullopt;
}

std::optional<std::string> parse_quarter(std::string_view text) {
    const std::size_t q = text.find_first_of("Qq");
    if (q == std::string_view::npos) {
        return std::nullopt;
    }
    // The quarter stands before the Q, as in 3Q24 or 3Q 2024; "Q3 2024" has nothing there and is
    // declined.
    const auto number = parse_u32(trim(text.substr(0, q)));
    const std::string_view digits = trim(text.substr(q + 1));
    if (!number || *number < 1 || *number > 4 || (digits.size() != 2 && digits.size() != 4) ||
        !all_digits(digits)) {
        return std::nullopt;
    }
    // A two-digit year is read as a plain number, so 3Q24 ends in "quarter of twenty four".
    return "the " + ordinal_word(*number) + " quarter of " + verbalize_year(*parse_u32(digits));
}

std::optional<std::string> parse_era(std::string_view text) {
    const std::size_t space = text.rfind(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    // Upper-casing and dropping periods lets "b.c." match: "500 b.c." reads "five hundred BC". The
    // marker must be the last word, so "AD 500" is declined.
    const std::string marker = without(ascii_upper(trim(text.substr(space + 1))), '.');
    if (marker != "AD" && marker != "BC") {
        return std::nullopt;
    }
    const auto year = parse_u32(trim(text.substr(0, space)));
    if (!year) {
        return std::nullopt;
    }
    return verbalize_year(*year) + " " + marker;
}

std::optional<std::string> parse_bare_year(std::string_view text) {
    if (text.size() != 4 || !all_digits(text)) {
        return std::nullopt;
    }
    const std::uint32_t year = *parse_u32(text);
    // Nothing but the digits marks this as a year, so the range is narrow: 1999 is read here,
    // while 1900, 2000 and 3500 are left to the converters that follow.
    if (year < 1000 || year > 2099 || year % 100 == 0) {
        return std::nullopt;
    }
    return verbalize_year(year);
}

} // namespace

// Reads the number in two halves: 1945 is "nineteen forty five", 1905 "nineteen oh five" and 805
// "eight oh five". House numbers come here too, so values above 9999 must work; their leading part
// is then simply a larger number.
std::string verbalize_year(std::uint32_t year) {
    if (year < 100) {
        return number_to_words(year);
    }
    const std::uint32_t r = year % 100;
    // The last two digits: "forty five", or "oh five" below ten.
    const auto tail = [r] { return r >= 10 ? number_to_words(r) : "oh " + number_to_words(r); };
    if (year < 1000) {
        const std::string century = number_to_words(year / 100);
        return r == 0 ? century + " hundred" : century + " " + tail();
    }
    if (r != 0) {
        // Covers 2001 to 2009, so 2005 is "two thousand five" and not "twenty oh five"; 2010 goes
        // on to "twenty ten".
        if (year >= 2000 && year <= 2099 && r <= 9) {
            return "two thousand " + number_to_words(r);
        }
        return number_to_words(year / 100) + " " + tail();
    }
    // The last two digits are zero from here on: 1900 is "nineteen hundred", while 2000 skips this
    // branch and becomes "two thousand".
    if (year % 1000 != 0) {
        return number_to_words(year / 100) + " hundred";
    }
    return number_to_words(year / 1000) + " thousand";
}

// "Sept." is trimmed to "sept" and found as "september". The returned name views a string literal,
// so it outlives the text passed in.
std::optional<std::string_view> parse_month(std::string_view text) {
    // ASCII lower-casing suffices: no other character lower-cases into a month's letters.
    const std::string key = ascii_lower(without_trailing(trim(text), '.'));
    for (const auto& [form, name] : monthForms) {
        if (form == key) {
            return name;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> month_num_name(std::uint32_t n) {
    if (n < 1 || n > 12) {
        return std::nullopt;
    }
    return monthNames[n - 1];
}

// Trims, then drops a lower-case ordinal suffix, so both 5 and 5th give 5. The upper bound is 31
// for all months.
std::optional<std::uint32_t> parse_day(std::string_view text) {
    std::string_view rest = trim(text);
    for (std::string_view suffix : {"st", "nd", "rd", "th"}) {
        rest = without_trailing(rest, suffix);
    }
    const auto day = parse_u32(rest);
    if (!day || *day < 1 || *day > 31) {
        return std::nullopt;
    }
    return day;
}

std::string ordinal_word(std::uint32_t n) {
    if (n >= 1 && n <= 31) {
        return ordinal::number_to_ordinal_words(n);
    }
    return number_to_words(n) + "th";
}

// Two digits with a leading zero are spelled out, as in 05, others read as a number, and four
// digits as a year. Any other length is declined, and callers must trim first.
std::optional<std::string> parse_year_field(std::string_view text) {
    if (!all_digits(text)) {
        return std::nullopt;
    }
    if (text.size() == 2) {
        return text.front() == '0' ? spell_digits(text) : number_to_words(*parse_u32(text));
    }
    if (text.size() == 4) {
        return verbalize_year(*parse_u32(text));
    }
    return std::nullopt;
}

std::optional<std::string_view> pluralize_decade_word(std::string_view word) {
    for (const auto& [singular, plural] : decadePlurals) {
        if (singular == word) {
            return plural;
        }
    }
    return std::nullopt;
}

std::optional<std::string> parse_word_date(std::string_view text) {
    std::string spaced(text);
    // Turning commas and hyphens into spaces lets "Jan 5, 2024" and "5-Jan-2024" share one path,
    // each giving three tokens. The tokens view spaced, so it must not change after the split.
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    std::replace(spaced.begin(), spaced.end(), '-', ' ');
    const auto tokens = split_white_space(spaced);
    if (tokens.size() != 2 && tokens.size() != 3) {
        return std::nullopt;
    }
    std::optional<std::string> year;
    if (tokens.size() == 3) {
        // With three tokens the last must be a four-digit year, after dropping any closing
        // periods; "5 Jan 24" is declined.
        const std::string_view digits = without_trailing(trim(tokens[2]), '.');
        if (digits.size() != 4 || !all_digits(digits)) {
            return std::nullopt;
        }
        year = verbalize_year(*parse_u32(digits));
    }
    // Looks in the original text, since spaced has lost its commas.
    const bool comma = text.find(',') != std::string_view::npos;
    // The month is tried first: "May 5" gives "may fifth", and "5 May" falls through to "the fifth
    // of may".
    if (const auto month = parse_month(tokens[0])) {
        const auto day = parse_day(tokens[1]);
        if (!day) {
            return std::nullopt;
        }
        return with_year(std::string(*month) + " " + ordinal_word(*day), year, comma);
    }
    const auto day = parse_day(tokens[0]);
    const auto month = parse_month(tokens[1]);
    if (!day || !month) {
        return std::nullopt;
    }
    return with_year("the " + ordinal_word(*day) + " of " + std::string(*month), year, comma);
}

std::string with_year(std::string_view phrase, const std::optional<std::string>& year, bool comma) {
    if (!year) {
        return std::string(phrase);
    }
    // A comma anywhere in the written date puts one before the year: "Jan 5, 2024" reads "january
    // fifth, twenty twenty four".
    return std::string(phrase) + (comma ? ", " : " ") + *year;
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = trim(span);
    if (auto decade = parse_decade(text)) {
        return decade;
    }
    if (text.starts_with("the ")) {
        // Only a day-first date reads naturally after "the".
        auto phrase = parse_word_date(text.substr(4));
        // The phrase brings its own "the", which stands in for the one cut off: "the 5 May" reads
        // "the fifth of may". For "the May 5" the phrase lacks it and is dropped.
        if (phrase && phrase->starts_with("the ")) {
            return phrase;
        }
    }
    if (auto wordDate = parse_word_date(text)) {
        return wordDate;
    }
    if (auto numeric = parse_numeric(text)) {
        return numeric;
    }
    if (auto quarter = parse_quarter(text)) {
        return quarter;
    }
    if (auto era = parse_era(text)) {
        return era;
    }
    // Comes last and gives the final answer, an empty optional if the text is no plain year
    // either.
    return parse_bare_year(text);
}

} // namespace textnorm::tn::en::date
