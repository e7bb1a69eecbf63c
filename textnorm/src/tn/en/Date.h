#pragma once

// Written dates, decades, quarters, era years and bare years. Month names are always
// spoken in lower case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::date {

std::optional<std::string> parse(std::string_view span);

// 1990 nineteen ninety, 2005 two thousand five, 905 nine oh five.
std::string verbalize_year(std::uint32_t year);

std::optional<std::string_view> parse_month(std::string_view text);
std::optional<std::string_view> month_num_name(std::uint32_t n);
std::optional<std::uint32_t> parse_day(std::string_view text);
std::string ordinal_word(std::uint32_t n);
std::optional<std::string> parse_year_field(std::string_view text);
std::optional<std::string_view> pluralize_decade_word(std::string_view word);
std::optional<std::string> parse_word_date(std::string_view text);
std::string with_year(std::string_view phrase, const std::optional<std::string>& year, bool comma);

} // namespace textnorm::tn::en::date
