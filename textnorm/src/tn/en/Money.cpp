/*
 * Reads a currency symbol followed by an amount and gives its English words, or nullopt when the
 * text does not fit. parse first takes off a rate after a slash and calls itself on the part
 * before it, then picks the currency, then looks for a scale at the end. With a scale the amount
 * is spoken as one decimal number; without one it is split into major and minor units. On both
 * paths the amount may hold just digits, commas and full stops, so a sign or a stray letter makes
 * the reading fail.
 */
#include "textnorm/src/tn/en/Money.h"

#include <algorithm>
#include <array>
#include <utility>

#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/NumberWords.h"

namespace textnorm::tn::en::money {

namespace {

// A minor unit counts as a hundredth of the major one, since read_amount takes two decimal places
// whatever the currency. The major plural also follows scales and long decimals.
struct Currency {
    std::string_view symbol;
    std::string_view majorSingular;
    std::string_view majorPlural;
    std::string_view minorSingular;
    std::string_view minorPlural;
};

// Tested in this order, so US$ wins over $.
constexpr std::array<Currency, 6> currencies{{
    {"US$", "us dollar", "us dollars", "cent", "cents"},
    {"$", "dollar", "dollars", "cent", "cents"},
    {"\u20AC", "euro", "euros", "cent", "cents"},
    {"\u00A3", "pound", "pounds", "penny", "pence"},
    {"\u00A5", "yen", "yen", "sen", "sen"},
    {"\u20A9", "won", "won", "jeon", "jeon"},
}};

// The unit after the slash must equal the left entry exactly, in lower case: "/hr" gives "per
// hour", while "/HR" gives no reading.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> rates{{
    {"d", "day"},
    {"mo", "month"},
    {"yr", "year"},
    {"wk", "week"},
    {"hr", "hour"},
    {"sec", "second"},
    {"min", "minute"},
}};

// None of these words is the ending of another, so their order does not decide which one matches.
constexpr std::array<std::string_view, 4> scaleWords{"trillion", "billion", "million", "thousand"};

std::optional<std::string_view> scale_letter(char c) {
    switch (c) {
    case 'b':
    case 'B':
        return "billion";
    case 'k':
    case 'K':
        return "thousand";
    case 'm':
    case 'M':
        return "million";
    case 't':
    case 'T':
        return "trillion";
    default:
        return std::nullopt;
    }
}

// Tests the characters only: "1.2.3" and "," both pass, so callers still have to deal with
// repeated full stops and missing digits.
bool is_amount(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!is_digit(c) && c != ',' && c != '.') {
            return false;
        }
    }
    return true;
}

// Commas may stand anywhere and are dropped before reading.
std::optional<std::int64_t> read_integer(std::string_view text) {
    return parse_digits_i64(without(text, ','));
}

std::string counted(std::int64_t value, std::string_view singular, std::string_view plural) {
    if (value == 1) {
        return "one " + std::string(singular);
    }
    return amount_words(value) + " " + std::string(plural);
}

// number is a view into the text handed to parse and must not outlive it; word views a string
// literal.
struct Scaled {
    std::string_view number;
    std::string_view word;
};

// Splits "5.2 million" into "5.2" and "million", and "5k" into "5" and "thousand". rest must not
// be empty, because back() is called on it; parse returns before that can happen.
std::optional<Scaled> split_scale(std::string_view rest) {
    for (std::string_view word : scaleWords) {
        if (rest.ends_with(word)) {
            const std::string_view number = trim_end(rest.substr(0, rest.size() - word.size()));
            if (is_amount(number)) {
                return Scaled{number, word};
            }
        }
    }
    if (const auto word = scale_letter(rest.back())) {
        const std::string_view number = trim_end(rest.substr(0, rest.size() - 1));
        if (is_amount(number)) {
            return Scaled{number, *word};
        }
    }
    return std::nullopt;
}

// The plural is used even for one, as in "one million dollars". The whole part goes through
// number_to_words, so "$150M" has no "and": "one hundred fifty million dollars". Digits after the
// point are spelled singly with trailing zeros kept: "$2.50M" gives "two point five zero million
// dollars".
std::optional<std::string> read_scaled(const Scaled& scaled, const Currency& currency) {
    const std::string tail = " " + std::string(scaled.word) + " " + std::string(currency.majorPlural);
    const std::size_t point = scaled.number.find('.');
    if (point == std::string_view::npos) {
        const auto value = read_integer(scaled.number);
        if (!value) {
            return std::nullopt;
        }
        return number_to_words(*value) + tail;
    }
    const std::string_view integer = scaled.number.substr(0, point);
    const std::string_view fraction = scaled.number.substr(point + 1);
    const auto value = parse_digits_i64(integer);
    // "$5.M" has no digit after the point to read.
    if (!value || spell_digits(fraction).empty()) {
        return std::nullopt;
    }
    return number_to_words(*value) + " point " + spell_digits(fraction) + tail;
}

std::optional<std::string> read_amount(std::string_view amount, const Currency& currency) {
    // An amount without any digit ("$." or "$,") is no amount of money.
    if (!is_amount(amount) || amount.find_first_of("0123456789") == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t point = amount.find('.');
    if (point == std::string_view::npos) {
        const auto value = read_integer(amount);
        if (!value) {
            return std::nullopt;
        }
        return counted(*value, currency.majorSingular, currency.majorPlural);
    }
    const std::string whole = without(amount.substr(0, point), ',');
    const std::string_view fraction = amount.substr(point + 1);
    // Trailing zeros are cut only to choose the form: "2.500" leaves "5" and is read as fifty
    // cents, while "1.1250" leaves "125" and is read as a decimal.
    std::string_view significant = fraction;
    while (significant.ends_with('0')) {
        significant.remove_suffix(1);
    }
    // An empty whole part, as in "$.50", stays zero without being parsed.
    std::int64_t dollars = 0;
    if (!whole.empty()) {
        const auto value = parse_digits_i64(whole);
        if (!value) {
            return std::nullopt;
        }
        dollars = *value;
    }
    // More than two significant decimals do not fit whole minor units, so the fraction is spelled
    // out: "$1.125" gives "one point one two five dollars", and "$.125" starts directly with
    // "point".
    if (significant.size() > 2) {
        const std::string spelled =
            "point " + spell_digits(fraction) + " " + std::string(currency.majorPlural);
        return whole.empty() ? spelled : amount_words(dollars) + " " + spelled;
    }
    std::int64_t cents = 0;
    if (!significant.empty()) {
        const auto value = parse_digits_i64(significant);
        if (!value) {
            return std::nullopt;
        }
        // A single digit means tenths: "5" becomes 5 * 10 = 50 cents, while "05" already counts
        // hundredths and gives 5.
        cents = significant.size() == 1 ? *value * 10 : *value;
    }
    // A part that is zero goes unspoken: "$3.00" gives "three dollars" and "$0.50" gives "fifty
    // cents". When both are zero the last line still names the currency.
    if (dollars != 0 && cents != 0) {
        return counted(dollars, currency.majorSingular, currency.majorPlural) + " " +
               counted(cents, currency.minorSingular, currency.minorPlural);
    }
    if (dollars != 0) {
        return counted(dollars, currency.majorSingular, currency.majorPlural);
    }
    if (cents != 0) {
        return counted(cents, currency.minorSingular, currency.minorPlural);
    }
    return "zero " + std::string(currency.majorPlural);
}

} // namespace

// Splits off the last three digits: 1250 becomes "one thousand" plus "two hundred and fifty".
// number_to_words_and puts "and" only after a hundreds digit, so a remainder below 100 needs its
// own branch: 1005 gives "one thousand and five". Zero and negative values leave first, since the
// unsigned cast would turn a negative into a huge number.
std::string amount_words(std::int64_t n) {
    if (n <= 0) {
        return number_to_words(n);
    }
    if (n < 1000) {
        return number_to_words_and(static_cast<u128>(n));
    }
    const std::int64_t rest = n % 1000;
    const std::string thousands = number_to_words(n - rest);
    if (rest == 0) {
        return thousands;
    }
    if (rest < 100) {
        return thousands + " and " + number_to_words(rest);
    }
    return thousands + " " + number_to_words_and(static_cast<u128>(rest));
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = trim(span);
    if (text.empty()) {
        return std::nullopt;
    }
    if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
        const std::string_view unit = trim(text.substr(slash + 1));
        for (const auto& [written, word] : rates) {
            if (unit == written) {
                // The part before the first slash holds no other slash, so this call nests only
                // once. If it fails, the whole text goes on below, where is_amount rejects the
                // slash.
                if (auto amount = parse(trim(text.substr(0, slash)))) {
                    return *amount + " per " + std::string(word);
                }
                break;
            }
        }
    }
    const Currency* currency = nullptr;
    for (const Currency& candidate : currencies) {
        if (text.starts_with(candidate.symbol)) {
            currency = &candidate;
            break;
        }
    }
    if (currency == nullptr) {
        return std::nullopt;
    }
    const std::string_view rest = trim(text.substr(currency->symbol.size()));
    if (rest.empty()) {
        return std::nullopt;
    }
    if (const auto scaled = split_scale(rest)) {
        // Two or more full stops make no scaled number: the scale is then ignored.
        const auto points = std::count(scaled->number.begin(), scaled->number.end(), '.');
        if (points <= 1) {
            return read_scaled(*scaled, *currency);
        }
        return read_amount(scaled->number, *currency);
    }
    return read_amount(rest, *currency);
}

} // namespace textnorm::tn::en::money
