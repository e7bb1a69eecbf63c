#pragma once

// Spoken cardinals: number words read as a signed 128-bit integer, and their written
// form in plain decimal digits («one million two hundred thousand» gives 1200000).
// Readers give nothing for text that is not a number, and for a value beyond the
// signed 128-bit range.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textnorm/src/itn/en/NumberWords.h"

namespace textnorm::itn::en::cardinal {

using Reader = std::optional<int128> (*)(std::string_view text);

// The plain reader: digit strings («one two three» 123) or additive number words.
std::optional<int128> words_to_number(std::string_view text);
// The aviation reader: also runs of two-digit groups («nineteen eighty four» 1984).
std::optional<int128> words_to_number_aviation(std::string_view text);
// The additive reading of lower-case words («one twenty» 21, «nineteen hundred» 1900).
std::optional<int128> grammatical_words_to_number(const std::vector<std::string_view>& words);

// The span's number in decimal digits, with "-" after a leading "minus" or "negative".
std::optional<std::string> parse_with_reading(std::string_view span, Reader reader);

// The plain reader for callers that write 64-bit numbers: a value that does not fit
// is no number.
std::optional<std::int64_t> words_to_int64(std::string_view text);
// The same value in decimal digits.
std::optional<std::string> words_to_int64_digits(std::string_view text);

} // namespace textnorm::itn::en::cardinal
