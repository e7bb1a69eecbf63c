#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Calendar/EventOccurrence.h"
#include "Platform/Foundation/Date.h"

namespace tamsel {

// One occurrence of one calendar event as read from the calendar store; the calendar feed turns these
// into CalendarMeeting records and keeps them to itself.
struct CalendarEvent {
    // The event's identifier in its calendar, "@", and the occurrence's start in whole seconds since
    // 1970 (towards zero): the same occurrence gets the same id on every read.
    std::string id;
    std::string title;
    platform::Date start;
    platform::Date end;
    bool isAllDay = false;
    // The user's own participant entry has declined the invitation.
    bool declined = false;
    // The other participants, by name or address, in the store's order; no rooms, no resources.
    std::vector<std::string> attendees;
    std::optional<std::string> url;
    std::optional<std::string> location;
    std::optional<std::string> notes;
    std::optional<std::string> calendarID;
    // Records made from the store leave these absent.
    std::optional<std::string> calendarName;
    std::optional<std::string> calendarAccount;
    std::optional<std::uint32_t> calendarColorHex;
    std::optional<bool> calendarDefaultIncluded;

    // The record of an occurrence; none when it has no start or no end.
    static std::optional<CalendarEvent> from(const platform::EventOccurrence& occurrence);

    friend bool operator==(const CalendarEvent&, const CalendarEvent&) = default;
};

} // namespace tamsel
