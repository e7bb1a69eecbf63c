#pragma once

// A cardinal read whole from the words people say it with: groups below a thousand
// («nine hundred and ninety nine», «twenty-nine», «fifteen hundred»), each followed by a
// smaller scale than the one before («two million three hundred thousand five»). The
// sentence search takes such a run as one number, however long it is; the additive
// reader alone would read any run of number words and so cannot say where a number ends.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "textnorm/src/itn/en/NumberWords.h"

namespace textnorm::itn::en::cardinal {

struct WholeNumber {
    // How many of the words, from the first, spell the number.
    std::size_t words;
    int128 value;
};

// True for a word that can stand inside a whole number, in any letter case: a number
// word, a hyphenated tens and units word («Twenty-Nine»), "a" and "and".
bool can_be_in_whole_number(std::string_view word);

// The longest run of words from the first that spells one positive number, or none when
// the first word starts no number. A trailing "and" is not part of it, nor is "zero".
std::optional<WholeNumber> read_whole_number(const std::vector<std::string_view>& words);

} // namespace textnorm::itn::en::cardinal
