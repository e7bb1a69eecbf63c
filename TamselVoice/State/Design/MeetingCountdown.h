#pragma once

#include <string>

#include "Platform/Foundation/Date.h"

namespace tamsel::app {

// The short relative time of a calendar meeting: "Starts now" within a minute of `start` on either
// side, else "Starts in 1 hr 5 min" or "Started 2 hr ago" (hours and minutes, no days).
std::string meetingCountdown(const platform::Date& start, const platform::Date& now);

} // namespace tamsel::app
