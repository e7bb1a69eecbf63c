#pragma once

// Ordinals written with digits and a suffix (21st), and ordinal words for cardinals.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::ordinal {

// The last cardinal word turned into its ordinal form; words without one get "th".
std::string cardinal_to_ordinal(std::string_view cardinalWords);
std::string number_to_ordinal_words(std::int64_t n);

// "st", "nd", "rd" or "th", the suffix the value takes.
std::string_view suffix_for(std::int64_t n);

std::optional<std::string> parse(std::string_view span);

} // namespace textnorm::tn::en::ordinal
