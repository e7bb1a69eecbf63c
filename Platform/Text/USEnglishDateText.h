#pragma once

#include <string>

#include "Platform/Foundation/Date.h"

namespace platform {

// Whether the user's locale is US English ("en", "en_US", or "en_US_POSIX", ICU's locale for a terminal
// without one), whose dates `usEnglishDateAndTimeText` writes.
bool userLocaleIsUSEnglish();

// The moment as DateFormatter(longStyle, shortStyle) writes it in US English, "November 14, 2023 at
// 10:13 PM" with a narrow no-break space before the day period, in the same time zone (ICU's default),
// byte for byte: only the zone's offset comes from ICU, without its calendar, number and locale data,
// whose loading cost a millisecond of a short command.
std::string usEnglishDateAndTimeText(const Date& date);

} // namespace platform
