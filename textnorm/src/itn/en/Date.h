#pragma once

// Spoken dates, years, decades, quarters and eras: «the fifth of january» gives
// 5 january, «nineteen eighty four» 1984, «nineteen nineties» 1990s, «first quarter of
// twenty twenty» Q1 2020, «five hundred a d» 500AD. The month keeps its typed case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::date {

std::optional<std::string> parse(std::string_view span);

// The month name when the lower-case word is one («may»), else none.
std::optional<std::string_view> find_month(std::string_view word);

// A spoken year on lower-case words: «nineteen eighty four» 1984, «twenty oh five»
// 2005, «two thousand and five» 2005.
std::optional<std::int64_t> parse_year_number(std::string_view text);

} // namespace textnorm::itn::en::date
