#pragma once

// Spoken ordinals: «twenty first» gives 21st, «one hundredth» 100th.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::ordinal {

std::optional<std::string> parse(std::string_view span);

} // namespace textnorm::itn::en::ordinal
