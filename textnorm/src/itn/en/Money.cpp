/*
 * Turns a spoken sum of money into its written form. parse trims and lower-cases the text, then
 * tries one reader after another; a reader looks for its own ending or connector and gives nothing
 * when the text is not its kind, and the first result wins. The scaled readers come first because
 * whole_dollars also accepts a text ending in " dollars". Amounts are read as cardinals, with two
 * additions: parse_decimal_digits for the words after a point and parse_money_number for the
 * spoken hundreds of prices.
 */
#include "textnorm/src/itn/en/Money.h"

#include <array>

#include "Platform/Text/Trimming.h"
#include "textnorm/src/itn/SpokenText.h"
#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/NumberWords.h"

namespace textnorm::itn::en::money {

namespace {

// These words are tried as endings in front of the currency name and are also written out as they
// stand here, except with dollars, where the typed word is used.
constexpr std::array<std::string_view, 3> SCALES{"trillion", "billion", "million"};

struct Currency {
    std::string_view name;
    std::string_view symbol;
};
// Won, yen and yuan are only recognised together with a scale word.
constexpr std::array<Currency, 3> SCALED_CURRENCIES{{{"won", "₩"}, {"yen", "¥"}, {"yuan", ""}}};

// The longest connector comes first: in «five united states dollars and ten cents», " dollars and
// " would match too and leave «five united states» as the dollar words.
constexpr std::array<std::string_view, 3> CENTS_CONNECTORS{" united states dollars and ", " dollar and ",
                                                           " dollars and "};

// «one point two five» as 1.25; the whole part must read, the rest be digit words.
std::optional<std::string> amount_with_point(std::string_view whole, std::string_view fraction) {
    // The fraction stays text, so its zeros are kept: «one point zero five» gives 1.05.
    const auto wholePart = cardinal::words_to_int64_digits(whole);
    const auto digits = parse_decimal_digits(fraction);
    if (!wholePart || !digits) {
        return std::nullopt;
    }
    return *wholePart + "." + *digits;
}

// The amount words with or without " point ", as for the scaled forms.
std::optional<std::string> scaled_amount(std::string_view words) {
    const std::size_t point = words.find(" point ");
    if (point == std::string_view::npos) {
        return cardinal::words_to_int64_digits(words);
    }
    return amount_with_point(words.substr(0, point), words.substr(point + 7));
}

// Tries the ending of each currency and scale pair, and the first that fits decides. «two million
// won» ends with " million won", which leaves «two» and gives ₩2 million.
std::optional<std::string> scaled_currency(std::string_view lowered) {
    for (const Currency& currency : SCALED_CURRENCIES) {
        for (std::string_view scale : SCALES) {
            const std::string ending = " " + std::string(scale) + " " + std::string(currency.name);
            if (!lowered.ends_with(ending)) {
                continue;
            }
            const std::string_view words = strip_suffix_repeats(lowered, ending);
            // Yuan has no symbol in the table, so its name is written after the scale. This branch
            // also splits the amount at a point: «two point five million yuan» gives 2.5 million
            // yuan.
            if (currency.name == "yuan") {
                const auto number = scaled_amount(words);
                if (!number) {
                    return std::nullopt;
                }
                return *number + " " + std::string(scale) + " yuan";
            }
            const auto number = cardinal::words_to_int64_digits(words);
            if (!number) {
                return std::nullopt;
            }
            return std::string(currency.symbol) + *number + " " + std::string(scale);
        }
    }
    return std::nullopt;
}

std::optional<std::string> dollars_with_scale(std::string_view typed, std::string_view lowered) {
    for (std::string_view scale : SCALES) {
        const std::string ending = " " + std::string(scale) + " dollars";
        if (!lowered.ends_with(ending)) {
            continue;
        }
        // The position of the space before the scale word. In «five million dollars» it is 20 - 16
        // = 4, so the amount is the first 4 characters and the scale word starts at 5.
        const std::size_t at = lowered.size() - ending.size();
        const auto number = scaled_amount(lowered.substr(0, at));
        if (!number) {
            return std::nullopt;
        }
        // The scale word keeps its typed case: «Five Million Dollars» gives $5 Million.
        return "$" + *number + " " + std::string(typed_slice(typed, lowered, at + 1, scale.size()));
    }
    return std::nullopt;
}

std::optional<std::string> dollars_with_point(std::string_view lowered) {
    if (lowered.ends_with(" dollars") && lowered.find(" point ") != std::string_view::npos) {
        const std::string_view rest = strip_suffix_repeats(lowered, " dollars");
        const std::size_t point = rest.find(" point ");
        // The test above also passes when " point " and " dollars" share a space: «five point
        // dollars» leaves «five point», in which " point " is no longer found.
        if (point == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view whole = rest.substr(0, point);
        const std::string_view fraction = rest.substr(point + 7);
        // An empty whole part stays empty: «point five dollars» is $.5.
        std::optional<std::string> number;
        if (whole.empty()) {
            if (const auto digits = parse_decimal_digits(fraction)) {
                number = "." + *digits;
            }
        } else {
            number = amount_with_point(whole, fraction);
        }
        if (!number) {
            return std::nullopt;
        }
        return "$" + *number;
    }
    // "point " and " dollars" must not share the space between them.
    if (lowered.starts_with("point ") && lowered.ends_with(" dollars") && lowered.size() >= 14) {
        // The 14 characters are "point " (6) and " dollars" (8), and what lies between them must
        // be digit words: «point two five dollars» gives $.25.
        const auto digits = parse_decimal_digits(lowered.substr(6, lowered.size() - 14));
        if (!digits) {
            return std::nullopt;
        }
        return "$." + *digits;
    }
    return std::nullopt;
}

// Both parts must read as cardinals. Cents are padded to two digits, so «five» and «five» give
// $5.05 and not $5.5.
std::optional<std::string> format_dollars_and_cents(std::string_view dollarWords,
                                                    std::string_view centWords) {
    const auto dollars = cardinal::words_to_int64(dollarWords);
    const auto cents = cardinal::words_to_int64(centWords);
    if (!dollars || !cents) {
        return std::nullopt;
    }
    return "$" + to_decimal(*dollars) + "." + two_digits(*cents);
}

std::optional<std::string> dollars_and_cents(std::string_view lowered) {
    const bool endsWithCents = lowered.ends_with(" cents");
    for (std::string_view connector : CENTS_CONNECTORS) {
        const std::size_t at = lowered.find(connector);
        if (at == std::string_view::npos) {
            continue;
        }
        std::string_view tail = lowered.substr(at + connector.size());
        // The tail must still contain the space before "cent" or "cents". In «five dollars and
        // cents» the connector has used it up, the tail is the 5 characters «cents», and the
        // connector is passed over.
        if (tail.size() < 5 || !((endsWithCents && tail.size() >= 6) || lowered.ends_with(" cent"))) {
            continue;
        }
        if (tail.ends_with(" cents")) {
            tail.remove_suffix(6);
        }
        if (tail.ends_with(" cent")) {
            tail.remove_suffix(5);
        }
        return format_dollars_and_cents(lowered.substr(0, at), tail);
    }
    // «five dollars fifty», «five dollars twenty cents».
    const std::size_t at = lowered.find(" dollars ");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view tail = lowered.substr(at + 9);
    // The length test keeps remove_suffix from taking more characters than the tail has, as would
    // happen with «five dollars cents».
    if (endsWithCents && tail.size() >= 6) {
        tail.remove_suffix(6);
        return format_dollars_and_cents(lowered.substr(0, at), tail);
    }
    const auto cents = cardinal::words_to_int64(tail);
    // Without the word "cents" the tail has to lie between 1 and 99: «five dollars fifty» gives
    // $5.50, «five dollars two hundred» gives nothing here.
    if (!cents || *cents < 1 || *cents > 99) {
        return std::nullopt;
    }
    return format_dollars_and_cents(lowered.substr(0, at), tail);
}

// Only a text that names dollars is read as whole dollars; a bare number is not money.
std::optional<std::string> whole_dollars(std::string_view lowered) {
    if (lowered == "one dollar") {
        return "$1";
    }
    std::string_view words;
    if (lowered.ends_with(" dollar")) {
        words = strip_suffix_repeats(lowered, " dollar");
    } else if (lowered.ends_with(" dollars")) {
        words = strip_suffix_repeats(lowered, " dollars");
    } else {
        return std::nullopt;
    }
    // The price reading applies here, so «five fifty dollars» gives $550. The scaled readers and
    // the dollars-and-cents reader use the plain cardinal reader.
    const auto value = parse_money_number(words);
    if (!value) {
        return std::nullopt;
    }
    return "$" + to_decimal(*value);
}

std::optional<std::string> cents_alone(std::string_view lowered) {
    // The one singular form taken here; other texts need the plural ending, so «five cents» gives
    // $0.05.
    if (lowered == "one cent") {
        return "$0.01";
    }
    if (!lowered.ends_with(" cents")) {
        return std::nullopt;
    }
    const auto cents = cardinal::words_to_int64(strip_suffix_repeats(lowered, " cents"));
    if (!cents) {
        return std::nullopt;
    }
    return "$0." + two_digits(*cents);
}

} // namespace

// The digits are collected as text, so «two oh five» gives 205. One word that is not a digit word,
// such as «twenty», refuses the whole sequence.
std::optional<std::string> parse_decimal_digits(std::string_view words) {
    std::string digits;
    for (std::string_view token : splitAtWhitespace(words)) {
        const auto digit = single_digit_char(token);
        if (!digit) {
            return std::nullopt;
        }
        digits.push_back(*digit);
    }
    return digits;
}

std::optional<std::int64_t> parse_money_number(std::string_view words) {
    const std::vector<std::string_view> tokens = splitAtWhitespace(words);
    if (tokens.size() >= 2) {
        if (tokens.back() == "hundred") {
            const auto value = cardinal::words_to_int64(join_words(tokens, 0, tokens.size() - 1));
            std::int64_t product = 0;
            // A product beyond 64 bits is not used; the words then go to the cardinal reader at
            // the end.
            if (value && !__builtin_mul_overflow(*value, 100, &product)) {
                return product;
            }
        } else if (const auto digit = single_digit_char(tokens.front()); digit && *digit != '0') {
            // «five fifty» is five hundred and fifty.
            const auto rest = cardinal::words_to_int64(join_words(tokens, 1, tokens.size()));
            // The rest must have two digits: «five fifty» is 5 * 100 + 50 = 550, while «five six»
            // is left to the cardinal reader.
            if (rest && *rest >= 10 && *rest <= 99) {
                return (*digit - '0') * 100 + *rest;
            }
        }
    }
    return cardinal::words_to_int64(words);
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view typed = platform::trimmingWhitespace(span);
    const std::string lowered = lower(typed);
    // Refused before any reader runs, as whole_dollars would take it for $1.
    if (lowered == "one dollars") {
        return std::nullopt;
    }
    if (auto written = scaled_currency(lowered)) {
        return written;
    }
    if (auto written = dollars_with_scale(typed, lowered)) {
        return written;
    }
    using Step = std::optional<std::string> (*)(std::string_view lowered);
    // These readers need the lower-case text alone and so share one signature; dollars_with_scale
    // stands apart because it also needs the typed text.
    for (Step step : {dollars_with_point, dollars_and_cents, whole_dollars, cents_alone}) {
        if (auto written = step(lowered)) {
            return written;
        }
    }
    return std::nullopt;
}

} // namespace textnorm::itn::en::money
