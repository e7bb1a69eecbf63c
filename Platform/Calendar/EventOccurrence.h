#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.h"

namespace platform {

// Someone or something invited to an event.
struct EventParticipant {
    enum class Type { unknown, person, room, resource, group };
    enum class Status { unknown, pending, accepted, declined, tentative, delegated, completed, inProcess };

    // The display name, when the invitation gives one.
    std::optional<std::string> name;
    // The participant's address as a URL ("mailto:ann@example.com"), scheme in lower case.
    std::optional<std::string> url;
    Type type = Type::unknown;
    Status status = Status::unknown;
    // This entry is the user of the calendar the event is in.
    bool isCurrentUser = false;

    friend bool operator==(const EventParticipant&, const EventParticipant&) = default;
};

// One occurrence of an event as the calendar store reports it: a single event, or one instance of a
// repeating one.
struct EventOccurrence {
    // The event's identifier in its calendar, the same for every occurrence of a repeating event.
    std::string itemIdentifier;
    // Which occurrence of a repeating event this is (its original start, even when it was moved);
    // absent for an event that does not repeat.
    std::optional<Date> occurrenceDate;
    std::optional<Date> startDate;
    std::optional<Date> endDate;
    // The event spans whole days; its start and end are then the local midnights around them.
    bool isAllDay = false;
    std::optional<std::string> title;
    // In the store's order; the organizer only when the invitation lists them as an attendee too.
    std::vector<EventParticipant> attendees;
    // The event's link, as absolute URL text.
    std::optional<std::string> url;
    std::optional<std::string> location;
    std::optional<std::string> notes;
    std::string calendarIdentifier;

    friend bool operator==(const EventOccurrence&, const EventOccurrence&) = default;
};

} // namespace platform
