#pragma once

#include <string>
#include <string_view>

#include "Platform/Foundation/Date.h"
#include "Platform/Text/Calendar.h"

namespace platform {

// `date` with only the fields an LDML skeleton names ("MMMMEEEEd": the full weekday, the full month and
// the day), laid out as the user's locale writes them (US English: Thursday, June 12), in the calendar's
// time zone and without capitalisation context. Follows later changes of the user's locale.
std::string formattedDate(const Date& date, std::string_view skeleton, const Calendar& calendar);

} // namespace platform
