#pragma once

// Spoken clock times with an optional am/pm marker and time zone: «five thirty p m»
// gives 05:30 p.m., «quarter to one» 12:45, «five E S T» 05:00 EST.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::time {

std::optional<std::string> parse(std::string_view span);

// "HH:MM", each part zero-padded to two digits, then the marker and the zone when not
// empty, each after one space. The hour is written as read: no 12- or 24-hour change.
std::string format_time(std::int64_t hour, std::int64_t minute, std::string_view marker,
                        std::string_view zone);

} // namespace textnorm::itn::en::time
