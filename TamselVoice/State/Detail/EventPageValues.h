#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Net/URL.h"
#include "Platform/Text/Calendar.h"

namespace tamsel::app {

// The name of the video-call service a meeting link belongs to: the host as written ending in one of the
// services' public meeting-link domains (any subdomain, no change of case); none otherwise.
std::optional<std::string> serviceName(const platform::URL& url);

// What the event page derives from its calendar meeting each time it is drawn.
namespace EventPageValues {

// The day title, a space and the interval from start to end; an event that ends at or before its start
// has no interval and shows its start time.
std::string when(const CalendarMeeting& event, const platform::Date& now, const platform::Calendar& calendar);
// The offer to record shows until the event has ended.
bool offersRecording(const CalendarMeeting& event, const platform::Date& now);
// The "Meeting info" entries: the service when known, `when`, then the attendees.
std::vector<std::string> infoEntries(const CalendarMeeting& event, const std::string& when);

} // namespace EventPageValues

} // namespace tamsel::app
