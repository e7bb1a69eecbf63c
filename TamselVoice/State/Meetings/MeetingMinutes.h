#pragma once

#include <string>

#include "Core/Model/MeetingRow.h"
#include "Platform/Foundation/Date.h"

namespace tamsel::app {

// A recorded meeting's length in whole minutes, "47 min": from its start to its end, or to `now` while it
// has none; cut toward zero, never below 0 min, with no hours and no locale formatting.
std::string meetingMinutes(const MeetingRow& row, const platform::Date& now);

} // namespace tamsel::app
