#pragma once

// Spoken decimals: «one point five» gives 1.5, «two point five million» 2.5 million.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::decimal {

std::optional<std::string> parse(std::string_view span);

// The point form alone, on lower-case text: an optional sign word, whole number words
// (or none), "point" and the fraction words, each read by itself.
std::optional<std::string> parse_point_decimal(std::string_view text);

} // namespace textnorm::itn::en::decimal
