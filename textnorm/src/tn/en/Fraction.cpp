/*
 * Reads a fraction aloud, alone or after a whole number. parse tidies the spaces around the slash,
 * so that a space still left marks the end of a whole number. parse_simple reads the part with the
 * slash, and its mixed flag changes the wording of 1/2. A part that cannot be read makes the whole
 * result none.
 */
#include "textnorm/src/tn/en/Fraction.h"

#include "textnorm/src/text/Replace.h"
#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/NumberWords.h"
#include "textnorm/src/tn/en/Ordinal.h"

namespace textnorm::tn::en::fraction {

namespace {

// 1/4th reads as 1/4, whether or not the suffix fits the number.
std::string_view without_ordinal_suffix(std::string_view denominator) {
    // A suffix needs at least one digit before it. The test also keeps size() - 2 from wrapping
    // below zero.
    if (denominator.size() < 3) {
        return denominator;
    }
    const std::string suffix = ascii_lower(denominator.substr(denominator.size() - 2));
    const std::string_view digits = denominator.substr(0, denominator.size() - 2);
    if ((suffix == "st" || suffix == "nd" || suffix == "rd" || suffix == "th") && all_digits(digits)) {
        return digits;
    }
    return denominator;
}

std::string denominator_word(std::int64_t denominator, bool singular) {
    switch (denominator) {
    case 2:
        return singular ? "half" : "halves";
    case 3:
        return singular ? "third" : "thirds";
    case 4:
        return singular ? "quarter" : "quarters";
    default:
        // Other denominators take their ordinal, with an "s" for the plural: 3/8 gives "three
        // eighths".
        return ordinal::number_to_ordinal_words(denominator) + (singular ? "" : "s");
    }
}

} // namespace

std::optional<std::string> parse_simple(std::string_view text, bool mixed) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto numerator = parse_i64(trim(text.substr(0, slash)));
    const auto denominator = parse_i64(without_ordinal_suffix(trim(text.substr(slash + 1))));
    if (!numerator || !denominator) {
        return std::nullopt;
    }
    // A denominator of one has no fraction word here: 5/1 gives "five over one".
    if (*denominator == 1) {
        return number_to_words(*numerator) + " over one";
    }
    // 2 1/2 gives "two and a half", while 1/2 alone gives "one half".
    if (*numerator == 1 && *denominator == 2 && mixed) {
        return "a half";
    }
    return number_to_words(*numerator) + " " + denominator_word(*denominator, *numerator == 1);
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view trimmed = trim(span);
    if (trimmed.find('/') == std::string_view::npos) {
        return std::nullopt;
    }
    // "1 / 2" becomes "1/2". Otherwise its first space would be taken for the one after a whole
    // number.
    const std::string text = replaceAll(replaceAll(trimmed, " /", "/"), "/ ", "/");
    const std::size_t space = text.find(' ');
    if (space == std::string::npos) {
        return parse_simple(text, false);
    }
    const std::string_view wholeText(text);
    const auto whole = parse_i64(trim(wholeText.substr(0, space)));
    if (!whole) {
        return std::nullopt;
    }
    const auto rest = parse_simple(trim(wholeText.substr(space + 1)), true);
    if (!rest) {
        return std::nullopt;
    }
    return number_to_words(*whole) + " and " + *rest;
}

} // namespace textnorm::tn::en::fraction
