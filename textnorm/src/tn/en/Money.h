#pragma once

// Amounts of money after a currency symbol, with optional cents, a scale word or
// letter, and a rate: $25.50 twenty five dollars fifty cents, $15/hr fifteen dollars
// per hour.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::money {

std::optional<std::string> parse(std::string_view span);
// A whole amount of units: 1,250 one thousand two hundred and fifty.
std::string amount_words(std::int64_t n);

} // namespace textnorm::tn::en::money
