/*
 * Reads a text id as a signed number in two steps: the shape is checked first, then the value is
 * parsed and range-checked.
 */
#include "Sonqua/Diarizer/Speakers/Internal/NumericSpeakerId.h"

#include <algorithm>
#include <charconv>

namespace sonqua::internal {

// Leading zeros are accepted, so "007" and "7" both give 7.
std::optional<std::int64_t> numericSpeakerId(std::string_view id) {
    // from_chars reads a leading "-" but not a "+", and a "+" may not be followed by a "-".
    std::string_view number = id;
    std::string_view digits = id;
    if (id.starts_with('+')) {
        number.remove_prefix(1);
        digits = number;
    } else if (id.starts_with('-')) {
        digits.remove_prefix(1);
    }
    // The empty check is needed because all_of is true for an empty range, as with "" or a lone
    // "-".
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace sonqua::internal
