#pragma once

#include <string>

#include "Platform/Foundation/Date.h"

namespace platform {

// The moment's day, "yyyy-MM-dd", and its minute, "yyyy-MM-dd HH:mm", on the Gregorian calendar in the
// local time zone (TZ, else the system's), by the C library: these fixed forms need none of ICU's locale
// and calendar data, whose loading cost more than the rest of a short command.
std::string localDayText(const Date& date);
std::string localMinuteText(const Date& date);

} // namespace platform
