#pragma once

// One token mixing letters, digits and symbols, read piece by piece: A++ A plus plus,
// AT&T AT and T, abc123 abc one two three. The last resort of the sentence search.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::word {

std::optional<std::string> parse(std::string_view span);

} // namespace textnorm::tn::en::word
