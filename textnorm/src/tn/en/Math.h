#pragma once

// Simple equations of integers, letters and = + - * /: 2+2=4 two plus two equals four.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::math {

std::optional<std::string> parse(std::string_view span);

} // namespace textnorm::tn::en::math
