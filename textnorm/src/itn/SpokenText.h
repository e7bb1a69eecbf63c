#pragma once

// Text helpers of the spoken-to-written readers, on top of the library's white-space and
// ASCII helpers: full Unicode lower-casing, repeated endings, and copying a stretch of
// the typed text back at a place found in its lower-cased copy.

#include <string>
#include <string_view>
#include <vector>

#include "textnorm/src/text/Ascii.h"
#include "textnorm/src/text/Whitespace.h"

namespace textnorm::itn {

// The readers call the ASCII helpers unqualified.
using namespace text;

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
