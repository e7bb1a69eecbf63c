#pragma once

// Small text readers of the rule-based converters. Spans arrive as UTF-8;
// white space always means the Unicode White_Space set, letters and digits ASCII ones.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textnorm/src/text/Ascii.h"

namespace textnorm::tn {

// GCC's 128-bit integer; __extension__ keeps -Wpedantic quiet about it.
__extension__ typedef unsigned __int128 u128;

// One decoded code point and its length in bytes (index below the text's size); an
// ill-formed sequence decodes as U+FFFD and still moves the scan on.
struct CodePointAt {
    char32_t value;
    std::size_t length;
};
CodePointAt decode_at(std::string_view text, std::size_t index);

std::string_view trim(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim_start(std::string_view text);
bool contains_white_space(std::string_view text);
// Pieces between runs of white space, empty pieces dropped.
std::vector<std::string_view> split_white_space(std::string_view text);

// The converters call the ASCII helpers unqualified.
using namespace text;

std::string without(std::string_view text, char removed);
std::vector<std::string_view> split(std::string_view text, char separator);
std::string join(const std::vector<std::string>& words, std::string_view separator);

// Decimal readers; none accepts white space, and a value that does not fit is none.
// Digits only:
std::optional<std::uint32_t> parse_u32(std::string_view digits);
std::optional<u128> parse_u128(std::string_view digits);
// An optional single "+" or "-", then digits:
std::optional<std::int64_t> parse_i64(std::string_view text);
// Digits only, read as a signed 64-bit value (so at most 2^63 - 1).
std::optional<std::int64_t> parse_digits_i64(std::string_view digits);

} // namespace textnorm::tn
