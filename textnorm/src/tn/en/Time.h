#pragma once

// Clock times with an optional meridiem and time zone: 3:30 three thirty, 3pm three
// PM, 2:30 p.m. EST two thirty PM EST, 1:02:03 one hour two minutes and three seconds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::time {

std::optional<std::string> parse(std::string_view span);
std::string spell_hour_minute(std::uint32_t hour, std::uint32_t minute, bool oclock);
// A trimmed field of ASCII digits.
std::optional<std::uint32_t> parse_u32(std::string_view text);

} // namespace textnorm::tn::en::time
