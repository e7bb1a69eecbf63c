#pragma once

// The word sets that decide how the words of an electronic address are cased and
// split. Every set holds lower-case ASCII words and is asked with a lower-cased word.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace textnorm::tn::en::electronic {

using WordSet = std::unordered_set<std::string_view>;

// Always spoken in capitals (www WWW).
const WordSet& PROTOCOL_UPPER();
// A last label in this set stays lower case.
const WordSet& GTLD();
// Country codes, spoken as letters in an address or as a last label.
const WordSet& CCTLD();
// Brand names, spoken in capitals in an address.
const WordSet& BRAND();
// File extensions spoken in capitals at the end of a path.
const WordSet& EXT_UPPER();
// The dictionary that run-together labels are split by (nvidiadrive NVIDIA drive).
const WordSet& WORDS();

// "zero" to "nine"; empty for any other character.
std::string_view digit_word(char c);

// The greedy longest-prefix split of a lower-case word into members of WORDS, or none
// when some remainder starts with no member. The split never backtracks.
std::optional<std::vector<std::string_view>> split_words(std::string_view word);

// A BRAND member in capitals, any other piece unchanged.
std::string brand_case(std::string_view piece);

} // namespace textnorm::tn::en::electronic
