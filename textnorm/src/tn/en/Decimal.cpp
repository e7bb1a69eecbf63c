/*
 * Turns a written decimal such as "1.5 million" into words, or gives none when the text has
 * another form. parse first lets strip_scale cut off a scale word or letter, then reads the sign,
 * the integer digits and the fraction digits, and puts the scale back at the end unchanged. The
 * views in Split point into the caller's text, so they hold only while that text lives.
 */
#include "textnorm/src/tn/en/Decimal.h"

#include <array>

#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/NumberWords.h"

namespace textnorm::tn::en::decimal {

namespace {

struct Split {
    std::string_view number;
    std::string_view scale;
};

// The scale suffix, kept as written, and the number before it.
std::optional<Split> strip_scale(std::string_view text) {
    // Matching is exact on case, and no word here is the ending of another, so the order of the
    // list does not matter.
    static constexpr std::array<std::string_view, 6> words{"billion",     "million",     "trillion",
                                                           "quadrillion", "quintillion", "thousand"};
    for (std::string_view word : words) {
        // The strict size test leaves a bare "million" unsplit, as it has no number before it.
        if (text.size() > word.size() && text.ends_with(word)) {
            const std::string_view number = trim_end(text.substr(0, text.size() - word.size()));
            if (!number.empty()) {
                return Split{number, text.substr(text.size() - word.size())};
            }
        }
    }
    // A scale letter needs a space before it: 1.5K is no decimal.
    static constexpr std::string_view letters = "KMBGT";
    if (text.size() >= 2 && letters.find(text.back()) != std::string_view::npos &&
        text[text.size() - 2] == ' ') {
        const std::string_view number = trim_end(text.substr(0, text.size() - 1));
        if (!number.empty()) {
            return Split{number, text.substr(text.size() - 1)};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = trim(span);
    if (text.empty()) {
        return std::nullopt;
    }
    const auto scaled = strip_scale(text);
    const std::string_view number = scaled ? scaled->number : text;

    std::string spoken;
    const std::size_t point = number.find('.');
    if (point != std::string_view::npos) {
        std::string_view integer = number.substr(0, point);
        const std::string_view fraction = number.substr(point + 1);
        // The sign is taken off before the digits are parsed, because a zero integer part would
        // lose it: "-0.5" gives "minus zero point five".
        const bool negative = integer.starts_with('-');
        if (negative) {
            integer.remove_prefix(1);
        }
        if ((!integer.empty() && !all_digits(integer)) || !all_digits(fraction)) {
            return std::nullopt;
        }
        spoken = negative ? "minus " : "";
        // No zero is added when the integer digits are left out: ".5" gives "point five".
        if (integer.empty()) {
            spoken += "point " + spell_digits(fraction);
        } else {
            const auto value = parse_digits_i64(integer);
            if (!value) {
                return std::nullopt;
            }
            spoken += number_to_words(*value) + " point " + spell_digits(fraction);
        }
    } else {
        // Plain integers belong to the cardinal converter.
        if (!scaled) {
            return std::nullopt;
        }
        // A whole number gets this far only with a scale: "2 K" gives "two K".
        std::string_view integer = number;
        const bool negative = integer.starts_with('-');
        if (negative) {
            integer.remove_prefix(1);
        }
        const auto value = parse_digits_i64(integer);
        if (!value) {
            return std::nullopt;
        }
        spoken = (negative ? "minus " : "") + number_to_words(*value);
    }
    if (scaled) {
        spoken += " " + std::string(scaled->scale);
    }
    return spoken;
}

} // namespace textnorm::tn::en::decimal
