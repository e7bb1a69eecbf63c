#pragma once

// Whole numbers with optional thousands commas and a minus sign: 1,234 one thousand
// two hundred and thirty four. Digit strings (007, 12345) are read digit by digit.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::cardinal {

std::optional<std::string> parse(std::string_view span);

} // namespace textnorm::tn::en::cardinal
