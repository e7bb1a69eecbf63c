#pragma once

// Spoken money: US dollars and cents («five dollars and twenty five cents» gives
// $5.25), and won, yen and yuan with a scale word («three billion yen» gives ¥3 billion).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::money {

std::optional<std::string> parse(std::string_view span);

// Dollar amounts on lower-case words, with the spoken hundreds of prices: «twenty five
// hundred» 2500, «five fifty» 550.
std::optional<std::int64_t> parse_money_number(std::string_view words);

// Digit words only, as digits; no words give the empty string.
std::optional<std::string> parse_decimal_digits(std::string_view words);

} // namespace textnorm::itn::en::money
