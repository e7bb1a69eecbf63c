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
// The same in a fixed locale ("en_GB"), for the few texts whose form does not follow the user's.
std::string formattedDate(const Date& date, std::string_view skeleton, const Calendar& calendar,
                          std::string_view localeIdentifier);
// A calendar day given by its fields (month 1 to 12), also one far outside the years a Date holds (the
// first of January of the year 1), in the user's locale.
std::string formattedCalendarDay(int year, int month, int day, std::string_view skeleton);

} // namespace platform
