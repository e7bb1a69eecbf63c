/*
 * Turns a spoken decimal into digits with a point, and a number before a closing scale word into
 * digits followed by that word as typed. parse first looks for a scale ending and reads what
 * precedes it, with the point reader or the cardinal reader; if that gives nothing, the point
 * reader gets the whole lower-case text. The point reader builds its answer as text and does not
 * turn the fraction into one number.
 */
#include "textnorm/src/itn/en/Decimal.h"

#include <array>

#include "Platform/Text/Trimming.h"
#include "textnorm/src/itn/SpokenText.h"
#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/NumberWords.h"

namespace textnorm::itn::en::decimal {

namespace {

// No entry is the ending of another, so at most one can match and their order does not matter.
constexpr std::array<std::string_view, 4> SCALE_ENDINGS{"trillion", "billion", "million", "thousand"};

// «one million two hundred thousand»: the ending multiplies only the group before it, so
// writing it after the whole number part («1000200 thousand») would give another value.
bool has_scale_of_thousands(std::string_view numberWords) {
    for (std::string_view word : splitAtWhitespace(numberWords)) {
        const auto scale = scale_value(word);
        // «hundred» passes, as 100 is not above the limit: «five hundred thousand» is written 500
        // thousand.
        if (scale && *scale > 100) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<std::string> parse_point_decimal(std::string_view text) {
    std::string_view rest = text;
    // The sign is kept apart and put back at the end, so the whole part is read without it and
    // «minus point five» gives -.5.
    const bool negative = take_sign_word(rest);
    std::string whole;
    std::string_view fractionWords;
    if (rest.starts_with("point ")) {
        fractionWords = rest.substr(6);
    } else {
        const std::size_t point = rest.find(" point ");
        if (point == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view wholeWords = rest.substr(0, point);
        if (!wholeWords.empty()) {
            auto read = cardinal::words_to_int64_digits(wholeWords);
            if (!read) {
                return std::nullopt;
            }
            whole = std::move(*read);
        }
        fractionWords = rest.substr(point + 7);
    }
    // Each word after the point is read by itself: «point twenty five» gives .205.
    std::string digits;
    for (std::string_view token : splitAtWhitespace(fractionWords)) {
        // Digits are appended as characters, so zeros survive: «one point zero five» gives 1.05.
        if (const auto digit = single_digit_char(token)) {
            digits.push_back(*digit);
        } else if (auto read = cardinal::words_to_int64_digits(token)) {
            digits += *read;
        } else {
            return std::nullopt;
        }
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    return (negative ? "-" : "") + whole + "." + digits;
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view trimmed = platform::trimmingWhitespace(span);
    const std::string lowered = lower(trimmed);
    for (std::string_view ending : SCALE_ENDINGS) {
        // The ending need not be a word of its own: «fivemillion» reads too.
        if (!std::string_view(lowered).ends_with(ending)) {
            continue;
        }
        const std::size_t at = lowered.size() - ending.size();
        const std::string_view numberWords =
            platform::trimmingWhitespace(std::string_view(lowered).substr(0, at));
        // The scale word is cut from the typed text, at the place found in the lower-case copy, so
        // «Million» keeps its capital.
        const std::string_view scale = typed_slice(trimmed, lowered, at, ending.size());
        const bool pointed = numberWords.find(" point ") != std::string_view::npos;
        if (!pointed && has_scale_of_thousands(numberWords)) {
            break;
        }
        const auto number =
            pointed ? parse_point_decimal(numberWords) : cardinal::words_to_int64_digits(numberWords);
        if (number) {
            return *number + " " + std::string(scale);
        }
        break;
    }
    return parse_point_decimal(lowered);
}

} // namespace textnorm::itn::en::decimal
