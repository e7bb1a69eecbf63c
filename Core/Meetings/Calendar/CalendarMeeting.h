#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Core/Meetings/Calendar/CalendarEvent.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Net/URL.h"
#include "Platform/Text/Calendar.h"

namespace tamsel {

// A calendar event that is a call, as the rest of the system sees it. Its id is what recordings and
// notes are linked to.
struct CalendarMeeting {
    std::string id;
    // The event title, or "Untitled call" when it has none.
    std::string title;
    platform::Date start;
    platform::Date end;
    std::vector<std::string> attendees;
    std::optional<platform::URL> videoURL;
    std::optional<std::string> calendarID;

    // The events that are calls: neither all-day nor declined, and with attendees or a video link.
    // Sorted by start, then by id (code point order), every event giving at most one meeting.
    static std::vector<CalendarMeeting> meetings(const std::vector<CalendarEvent>& events);

    // The first link, in reading order of the texts in turn, whose host is a video-call host or one of
    // its subdomains (case aside); none when no text has one.
    static std::optional<platform::URL> videoLink(const std::vector<std::optional<std::string>>& texts);

    // The meeting under way at `moment`, counting from five minutes before its start to its end: of
    // several, the one that started last, and of those the first in the list.
    static std::optional<CalendarMeeting> containing(platform::Date moment,
                                                     const std::vector<CalendarMeeting>& meetings);

    // Of meetings sorted by start: today's (and those begun on earlier days) and every meeting of the
    // next two later days that have meetings, however far ahead, in input order.
    static std::vector<CalendarMeeting> nextMeetingDays(const std::vector<CalendarMeeting>& meetings,
                                                        platform::Date now,
                                                        const platform::Calendar& calendar);

    friend bool operator==(const CalendarMeeting&, const CalendarMeeting&) = default;
};

} // namespace tamsel
