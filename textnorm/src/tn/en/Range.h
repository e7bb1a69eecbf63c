#pragma once

// Two values joined by a hyphen, an x or a plus sign, and the prefix mid-: $5-$10
// five dollars to ten dollars, 1990-95, 3x4 three x four, mid-1990s.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::range {

std::optional<std::string> parse(std::string_view span);

} // namespace textnorm::tn::en::range
