#pragma once

// The English number words every spoken reader shares: cardinal units, tens and
// scales, digit words, ordinal words, sign words, and the 128-bit arithmetic they are
// read with. Words are compared byte for byte against lower-case text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en {

// GCC's 128-bit integer; __extension__ keeps -Wpedantic quiet about it.
__extension__ typedef __int128 int128;

// "zero" to "nineteen" (ONES), "twenty" to "ninety" (TENS).
std::optional<std::int64_t> ones_value(std::string_view word);
std::optional<std::int64_t> tens_value(std::string_view word);
// "hundred" to "sextillion", "lakh" and "crore" (SCALES).
std::optional<int128> scale_value(std::string_view word);

// "ten" to "nineteen"; "twenty" to "ninety".
bool is_teen_word(std::string_view word);
bool is_tens_word(std::string_view word);

// "o", "oh" and "zero" for 0, "one" to "nine" for 1 to 9.
std::optional<char> single_digit_char(std::string_view word);

// "zeroth" to "nineteenth", "twentieth" to "ninetieth", "hundredth" to "billionth".
std::optional<std::int64_t> ordinal_ones_value(std::string_view word);
std::optional<std::int64_t> ordinal_tens_value(std::string_view word);
std::optional<std::int64_t> ordinal_scale_value(std::string_view word);

// A leading "minus " or "negative " taken off the words; true when there was one.
bool take_sign_word(std::string_view& words);

// A string of ASCII digits as a non-negative value; none when empty, not all digits,
// or beyond the signed 128-bit range.
std::optional<int128> parse_digit_string(std::string_view digits);

std::string to_decimal(int128 value);

// The value when it fits a signed 64-bit integer. Readers that write 64-bit numbers
// refuse larger ones rather than keep some low bits of them.
std::optional<std::int64_t> to_int64(std::optional<int128> value);

// The value when it lies in [low, high].
std::optional<std::int64_t> in_range(std::optional<std::int64_t> value, std::int64_t low, std::int64_t high);

// At least two digits, zero-padded on the left (minutes, cents).
std::string two_digits(std::int64_t value);

} // namespace textnorm::itn::en
