/*
 * Converts numbers and cardinal words to ordinal words, and reads digits with a written suffix.
 * Numbers are first turned into cardinal words, of which just the last is then replaced, so 21
 * goes from "twenty one" to "twenty first". parse compares the written suffix with the one
 * suffix_for computes and falls back to a more literal reading when they differ.
 */
#include "textnorm/src/tn/en/Ordinal.h"

#include <array>
#include <utility>

#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/NumberWords.h"

namespace textnorm::tn::en::ordinal {

namespace {

// Keys must match the lower-case words that NumberWords produces. Words not listed take a plain
// "th", which turns "zero" into "zeroth" and "quintillion" into "quintillionth".
constexpr std::array<std::pair<std::string_view, std::string_view>, 32> ordinalWords{{
    {"one", "first"},
    {"two", "second"},
    {"three", "third"},
    {"four", "fourth"},
    {"five", "fifth"},
    {"six", "sixth"},
    {"seven", "seventh"},
    {"eight", "eighth"},
    {"nine", "ninth"},
    {"ten", "tenth"},
    {"eleven", "eleventh"},
    {"twelve", "twelfth"},
    {"thirteen", "thirteenth"},
    {"fourteen", "fourteenth"},
    {"fifteen", "fifteenth"},
    {"sixteen", "sixteenth"},
    {"seventeen", "seventeenth"},
    {"eighteen", "eighteenth"},
    {"nineteen", "nineteenth"},
    {"twenty", "twentieth"},
    {"thirty", "thirtieth"},
    {"forty", "fortieth"},
    {"fifty", "fiftieth"},
    {"sixty", "sixtieth"},
    {"seventy", "seventieth"},
    {"eighty", "eightieth"},
    {"ninety", "ninetieth"},
    {"hundred", "hundredth"},
    {"thousand", "thousandth"},
    {"million", "millionth"},
    {"billion", "billionth"},
    {"trillion", "trillionth"},
}};

std::optional<std::string_view> ordinal_word(std::string_view cardinal) {
    for (const auto& [word, ordinalForm] : ordinalWords) {
        if (word == cardinal) {
            return ordinalForm;
        }
    }
    return std::nullopt;
}

} // namespace

// Blank input comes back unchanged. When the last word is in the table, the words are joined again
// with single spaces; otherwise the original spacing is kept.
std::string cardinal_to_ordinal(std::string_view cardinalWords) {
    auto words = split_white_space(cardinalWords);
    if (words.empty()) {
        return std::string(cardinalWords);
    }
    const auto last = ordinal_word(words.back());
    if (!last) {
        return std::string(cardinalWords) + "th";
    }
    std::string out;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        out.append(words[i]);
        out.push_back(' ');
    }
    out.append(*last);
    return out;
}

std::string number_to_ordinal_words(std::int64_t n) {
    return cardinal_to_ordinal(number_to_words(n));
}

std::string_view suffix_for(std::int64_t n) {
    // Subtracting in unsigned arithmetic gives the magnitude even for the most negative value,
    // which plain negation would overflow.
    const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const std::uint64_t lastTwo = magnitude % 100;
    // Must come before the last-digit switch: 112 ends in 12 and takes "th", while 22 takes "nd".
    if (lastTwo >= 11 && lastTwo <= 13) {
        return "th";
    }
    switch (magnitude % 10) {
    case 1:
        return "st";
    case 2:
        return "nd";
    case 3:
        return "rd";
    default:
        return "th";
    }
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = trim(span);
    if (text.size() < 2) {
        return std::nullopt;
    }
    const std::string_view written = text.substr(text.size() - 2);
    if (written != "st" && written != "nd" && written != "rd" && written != "th") {
        return std::nullopt;
    }
    // Commas are dropped here, so "1,021st" is read as 1021 and a digit-by-digit reading has no
    // gaps.
    const std::string digits = without(text.substr(0, text.size() - 2), ',');
    const auto value = parse_digits_i64(digits);
    if (!value) {
        return std::nullopt;
    }
    if (written == suffix_for(*value)) {
        return number_to_ordinal_words(*value);
    }
    // A suffix that does not fit the number is read out as two letters.
    const std::string number = *value <= 99 ? number_to_words(*value) : spell_digits(digits);
    // For example, "12nd" gives "twelve nd", and "101th" gives "one zero one th".
    return number + " " + std::string(written);
}

} // namespace textnorm::tn::en::ordinal
