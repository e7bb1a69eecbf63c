#pragma once

// Decimal numbers with an optional scale word or letter (1.5 million, 2.5 K).

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::decimal {

std::optional<std::string> parse(std::string_view span);

} // namespace textnorm::tn::en::decimal
