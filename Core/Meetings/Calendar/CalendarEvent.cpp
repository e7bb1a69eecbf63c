/*
 * Turns an occurrence from the calendar store into the app's own event record. An occurrence
 * without both dates gives none; otherwise the fields are copied, the id is built, and the
 * participants are sorted into the user's answer and the list of other people.
 */
#include "Core/Meetings/Calendar/CalendarEvent.h"

#include <chrono>

namespace tamsel {
namespace {

using Participant = platform::EventParticipant;

// Rooms and resources are booked, not invited: they neither attend nor answer for the user.
bool isPersonLike(const Participant& participant) {
    return participant.type != Participant::Type::room && participant.type != Participant::Type::resource;
}

std::string removingMailto(std::string text) {
    constexpr std::string_view mailto = "mailto:";
    // The search resumes at the same position because erasing moved the rest of the text there:
    // "mailto:mailto:x" becomes "x".
    for (std::size_t found = text.find(mailto); found != std::string::npos;
         found = text.find(mailto, found)) {
        text.erase(found, mailto.size());
    }
    return text;
}

std::string occurrenceID(const platform::EventOccurrence& occurrence, platform::Date occurrenceStart) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(occurrenceStart.timePoint().time_since_epoch());
    return occurrence.itemIdentifier + "@" + std::to_string(seconds.count());
}

} // namespace

std::optional<CalendarEvent> CalendarEvent::from(const platform::EventOccurrence& occurrence) {
    if (!occurrence.startDate || !occurrence.endDate) {
        return std::nullopt;
    }
    CalendarEvent event;
    // The occurrence date goes into the id and the actual start into the record, and the two may
    // differ: item "abc" with occurrence date 1000 and start 4600 gets the id "abc@1000" but
    // starts at 4600.
    event.id = occurrenceID(occurrence, occurrence.occurrenceDate.value_or(*occurrence.startDate));
    event.title = occurrence.title.value_or("");
    event.start = *occurrence.startDate;
    event.end = *occurrence.endDate;
    event.isAllDay = occurrence.isAllDay;
    bool userFound = false;
    for (const Participant& participant : occurrence.attendees) {
        if (!isPersonLike(participant)) {
            continue;
        }
        if (participant.isCurrentUser) {
            // The user's first entry decides. Later ones change nothing, and none of them lands
            // among the attendees.
            if (!userFound) {
                event.declined = participant.status == Participant::Status::declined;
                userFound = true;
            }
            continue;
        }
        // A name wins even when it is empty. A person with neither name nor URL still adds an
        // empty entry.
        event.attendees.push_back(participant.name ? *participant.name
                                                   : removingMailto(participant.url.value_or("")));
    }
    event.url = occurrence.url;
    event.location = occurrence.location;
    event.notes = occurrence.notes;
    event.calendarID = occurrence.calendarIdentifier;
    return event;
}

} // namespace tamsel
