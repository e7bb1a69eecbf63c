#pragma once

// Text helpers of the spoken-to-written readers, on top of the library's white-space
// helpers: ASCII character tests, full Unicode lower-casing, repeated endings, and
// copying a stretch of the typed text back at a place found in its lower-cased copy.

#include <string>
#include <string_view>
#include <vector>

#include "textnorm/src/text/Whitespace.h"

namespace textnorm::itn {

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool is_letter(char c) {
    return is_upper(c) || is_lower(c);
}
constexpr bool is_alnum(char c) {
    return is_letter(c) || is_digit(c);
}

// Non-empty and ASCII digits (letters) only.
bool all_digits(std::string_view text);
bool all_letters(std::string_view text);

std::string ascii_upper(std::string_view text);
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// Full Unicode lower-casing (root rules); ASCII text takes a fast path.
std::string lower(std::string_view text);

// Words joined by single spaces.
std::string join_words(const std::vector<std::string_view>& words, std::size_t first, std::size_t end);

// The pieces between non-overlapping occurrences of the separator, found left to right.
std::vector<std::string_view> split_at(std::string_view text, std::string_view separator);

// Every leading (trailing) repetition of the piece removed.
std::string_view strip_prefix_repeats(std::string_view text, std::string_view prefix);
std::string_view strip_suffix_repeats(std::string_view text, std::string_view suffix);

// The bytes [position, position + length) of `lowered` as they were typed. Lower-casing
// can change byte lengths (İ, K), so the typed stretch is taken only when it lower-cases
// to exactly that stretch; otherwise the lower-case stretch is the answer.
std::string_view typed_slice(std::string_view typed, std::string_view lowered, std::size_t position,
                             std::size_t length);

// True when the text holds only one code point.
bool is_one_code_point(std::string_view text);

} // namespace textnorm::itn
