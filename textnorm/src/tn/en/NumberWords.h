#pragma once

// English words for digit strings and whole numbers: lower case, single spaces, no
// hyphens or commas, short scale. Two whole-number forms exist side by side: a plain
// one, and one with "and" after the hundreds of the last group; callers choose.

#include <cstdint>
#include <string>
#include <string_view>

#include "textnorm/src/tn/SpanText.h"

namespace textnorm::tn::en {

// "zero" to "nineteen"; n must be below 20.
std::string_view units_word(unsigned n);

// Every ASCII digit of the text as its word, other characters skipped.
std::string spell_digits(std::string_view text);

// One group of up to three digits (0 gives the empty string). 1000-1999 read as
// "ten hundred" to "nineteen hundred ..."; larger values read as a whole number.
std::string chunk_to_words(std::uint32_t n);

std::string number_to_words(std::int64_t n);
std::string number_to_words_and(u128 n);

} // namespace textnorm::tn::en
