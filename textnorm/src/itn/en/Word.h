#pragma once

// Letter-and-number words («b two» gives b2, «A B twelve» AB12) and a spoken number
// with punctuation glued to it («five,» gives 5,).

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::word {

std::optional<std::string> parse(std::string_view span);

} // namespace textnorm::itn::en::word
