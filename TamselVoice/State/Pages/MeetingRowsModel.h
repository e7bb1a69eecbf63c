#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Core/Meetings/Calendar/CalendarInfo.h"
#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Core/Model/MeetingRow.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Text/Calendar.h"
#include "TamselVoice/State/ActiveMeeting.h"
#include "TamselVoice/State/MeetingLifecycle.h"

namespace tamsel::app {

// What the meetings page and its rows show, decided without a display.
namespace MeetingRowsModel {

// "Calendars · 2 selected": how many calendars are included.
std::string calendarLabel(const std::vector<CalendarInfo>& calendars);
// The colours of the first three included calendars, for the checklist button's dots.
std::vector<std::uint32_t> calendarDots(const std::vector<CalendarInfo>& calendars);

// When an upcoming meeting is: the day title alone, and for a meeting today also the long form with its
// countdown ("Today · Starts in 5 min"), which the row shows only when it fits whole.
struct UpcomingWhen {
    std::string dayTitle;
    std::optional<std::string> withCountdown;

    friend bool operator==(const UpcomingWhen&, const UpcomingWhen&) = default;
};
UpcomingWhen upcomingWhen(const CalendarMeeting& event, const platform::Date& now,
                          const platform::Calendar& calendar);
// "with Ana, Ben"; none without attendees.
std::optional<std::string> attendeeText(const std::vector<std::string>& attendees);
// Recording one calendar meeting is offered only while no meeting is active, whatever its state.
bool recordEnabled(const std::optional<ActiveMeeting>& active);

// A recorded row: live while its meeting is the active one and still recording, but for a meeting a Stop
// could not close for want of room (`unclosed`); the second line by its status (the preview for the quiet
// statuses, the status message for the others), or for that meeting what it means; 64 high with a second
// line, 44 without.
struct RecordedLook {
    bool live = false;
    std::optional<std::string> secondLine;
    double height = 44;

    friend bool operator==(const RecordedLook&, const RecordedLook&) = default;
};
bool isLive(const MeetingRow& row, const std::optional<ActiveMeeting>& active);
RecordedLook recordedLook(const MeetingRow& row, const MeetingLifecycle& status,
                          const std::optional<ActiveMeeting>& active,
                          const std::optional<platform::UUID>& unclosed = std::nullopt);

} // namespace MeetingRowsModel

} // namespace tamsel::app
