#pragma once

// Roman numerals after a keyword (Chapter IV Chapter four) or a name (Louis XIV
// Louis fourteenth).

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::roman {

std::optional<std::string> parse(std::string_view span);

} // namespace textnorm::tn::en::roman
