/*
 * Reads a whole number either digit by digit or as a value, depending on its written form, and
 * declines anything but digits, commas and one leading minus.
 */
#include "textnorm/src/tn/en/Cardinal.h"

#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/NumberWords.h"

namespace textnorm::tn::en::cardinal {

namespace {

// From 2 x 10^21 on the quintillion group passes 1999 and has no natural reading
// here, so such numbers are declined.
constexpr u128 largestReadable = static_cast<u128>(2'000'000'000'000'000'000ULL) * 1000 - 1;

} // namespace

std::optional<std::string> parse(std::string_view span) {
    std::string_view text = trim(span);
    const bool negative = text.starts_with('-');
    if (negative) {
        text.remove_prefix(1);
    }
    // The second test is needed because a lone "," passes the first.
    if (text.find_first_not_of("0123456789,") != std::string_view::npos ||
        text.find_first_of("0123456789") == std::string_view::npos) {
        return std::nullopt;
    }
    const bool comma = text.find(',') != std::string_view::npos;
    // 007 and 12345 are spelled out, while 0, 1234, 12,345 and -12345 go on to be read as values.
    if (!comma && !negative && text.size() >= 2 && (text.front() == '0' || text.size() >= 5)) {
        return spell_digits(text);
    }
    const auto value = parse_u128(without(text, ','));
    if (!value || *value > largestReadable) {
        return std::nullopt;
    }
    return (negative ? "minus " : "") + number_to_words_and(*value);
}

} // namespace textnorm::tn::en::cardinal
