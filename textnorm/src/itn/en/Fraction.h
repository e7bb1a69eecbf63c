#pragma once

// Spoken fractions: «one third» gives 1/3, «three quarters» 3/4, «five hundredths» 5/100.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::fraction {

std::optional<std::string> parse(std::string_view span);

} // namespace textnorm::itn::en::fraction
