#pragma once

#include <string>

#include "Platform/Foundation/Date.h"

namespace platform {

// The moment as "yyyy-MM-dd HH:mm" on the Gregorian calendar in the local time zone (TZ, else the
// system's), by the C library: a list's one fixed format needs none of ICU's locale and calendar data,
// whose loading cost more than the rest of a short command.
std::string localMinuteText(const Date& date);

} // namespace platform
