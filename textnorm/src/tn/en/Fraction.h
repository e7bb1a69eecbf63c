#pragma once

// Fractions, plain (3/4) or after a whole number (2 1/2).

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::fraction {

// One fraction a/b; `mixed` when it follows a whole number (1/2 then reads "a half").
std::optional<std::string> parse_simple(std::string_view text, bool mixed);
std::optional<std::string> parse(std::string_view span);

} // namespace textnorm::tn::en::fraction
