/*
 * Checks how CalendarEvent::from turns a calendar occurrence into an event, or into nothing when a
 * date is missing. Each test starts from the complete occurrence of planningOccurrence() and
 * changes just the fields it is about, with invitee() building the attendee entries. Covered are
 * the id made from identifier and time, the copied fields, the attendee list and whether the user
 * declined.
 */
#include "Core/Meetings/Calendar/CalendarEvent.h"

#include <gtest/gtest.h>

namespace tamsel {
namespace {

using platform::Date;
using platform::EventOccurrence;
using platform::EventParticipant;
using ParticipantType = EventParticipant::Type;
using ParticipantStatus = EventParticipant::Status;

// The defaults describe a person who accepted and is not the user, so a case spells out only what
// differs.
EventParticipant invitee(std::optional<std::string> name, std::optional<std::string> url,
                         ParticipantType type = ParticipantType::person,
                         ParticipantStatus status = ParticipantStatus::accepted, bool isCurrentUser = false) {
    return {std::move(name), std::move(url), type, status, isCurrentUser};
}

EventOccurrence planningOccurrence() {
    EventOccurrence occurrence;
    occurrence.itemIdentifier = "A1B2";
    // The fraction is there to show that the id uses whole seconds while the event's start keeps
    // the .75.
    occurrence.startDate = Date::fromSecondsSince1970(1797498000.75);
    occurrence.endDate = Date::fromSecondsSince1970(1797501600);
    occurrence.title = "Planning";
    occurrence.url = "https://zoom.us/j/1";
    occurrence.location = "Room 4";
    occurrence.notes = "Agenda";
    occurrence.calendarIdentifier = "work";
    return occurrence;
}

TEST(CalendarEventTests, CopiesTheOccurrenceAndNamesItByItsStart) {
    const std::optional<CalendarEvent> event = CalendarEvent::from(planningOccurrence());
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->id, "A1B2@1797498000");
    EXPECT_EQ(event->title, "Planning");
    EXPECT_EQ(event->start, Date::fromSecondsSince1970(1797498000.75));
    EXPECT_EQ(event->end, Date::fromSecondsSince1970(1797501600));
    EXPECT_FALSE(event->isAllDay);
    EXPECT_FALSE(event->declined);
    EXPECT_EQ(event->url, "https://zoom.us/j/1");
    EXPECT_EQ(event->location, "Room 4");
    EXPECT_EQ(event->notes, "Agenda");
    EXPECT_EQ(event->calendarID, "work");
    // The event takes over the calendar's identifier only; from() leaves the name and colour
    // empty.
    EXPECT_EQ(event->calendarName, std::nullopt);
    EXPECT_EQ(event->calendarColorHex, std::nullopt);
    // Reading the same occurrence again gives the same id.
    EXPECT_EQ(CalendarEvent::from(planningOccurrence())->id, event->id);
}

TEST(CalendarEventTests, AnOccurrenceOfARepeatingEventIsNamedByItsOriginalStart) {
    EventOccurrence moved = planningOccurrence();
    // Exactly 86400 seconds, one day, before startDate. The original date wins in the id, so an
    // occurrence keeps its id when it is moved.
    moved.occurrenceDate = Date::fromSecondsSince1970(1797411600);
    EXPECT_EQ(CalendarEvent::from(moved)->id, "A1B2@1797411600");
    // Seconds go towards zero, also before 1970.
    moved.occurrenceDate = Date::fromSecondsSince1970(-1.5);
    // Truncation turns -1.5 into -1, where rounding down would give -2.
    EXPECT_EQ(CalendarEvent::from(moved)->id, "A1B2@-1");
    EventOccurrence untitled = planningOccurrence();
    untitled.title.reset();
    EXPECT_EQ(CalendarEvent::from(untitled)->title, "");
}

TEST(CalendarEventTests, AnOccurrenceWithoutStartOrEndMakesNoEvent) {
    // Both dates are required, so each is removed by itself while the other stays in place.
    EventOccurrence noStart = planningOccurrence();
    noStart.startDate.reset();
    EventOccurrence noEnd = planningOccurrence();
    noEnd.endDate.reset();
    EXPECT_EQ(CalendarEvent::from(noStart), std::nullopt);
    EXPECT_EQ(CalendarEvent::from(noEnd), std::nullopt);
}

TEST(CalendarEventTests, AttendeesAreTheOtherPeopleByNameOrAddress) {
    EventOccurrence occurrence = planningOccurrence();
    // Rooms, resources and the user's own entry are left out, while groups stay in. A name is used
    // whenever there is one, even an empty one, so the nameless entry gives "" and not its
    // address. Without a name the address is used, and with neither the entry is still listed as
    // "".
    occurrence.attendees = {
        // A room that declined neither attends nor answers for the user.
        invitee("Room 4", "mailto:room4@example.com", ParticipantType::room, ParticipantStatus::declined,
                true),
        invitee("Projector", "mailto:projector@example.com", ParticipantType::resource),
        invitee("Ann", "mailto:ann@example.com"),
        invitee(std::nullopt, "mailto:bob@example.com"),
        invitee("", "mailto:nameless@example.com"),
        // Only the exact, lower-case prefix is removed, wherever it stands.
        invitee(std::nullopt, "MAILTO:carl@example.com mailto:"),
        invitee("Me", "mailto:me@example.com", ParticipantType::person, ParticipantStatus::accepted, true),
        invitee(std::nullopt, std::nullopt, ParticipantType::group),
    };
    // Dereferencing is fine here because planningOccurrence() sets both dates.
    const CalendarEvent event = *CalendarEvent::from(occurrence);
    // Five of the eight entries remain, in their original order. In the fourth only the lower-case
    // "mailto:" at the end is cut, which leaves the trailing space.
    EXPECT_EQ(event.attendees,
              (std::vector<std::string>{"Ann", "bob@example.com", "", "MAILTO:carl@example.com ", ""}));
    EXPECT_FALSE(event.declined);
}

TEST(CalendarEventTests, DeclinedIsTheAnswerOfTheUsersFirstEntry) {
    EventOccurrence occurrence = planningOccurrence();
    // Ann's refusal does not count, as she is not the user. The first entry marked as the user
    // declined, and that settles it even though its type is unknown and a later entry accepted.
    // Both of the user's entries stay out of the attendees.
    occurrence.attendees = {
        invitee("Ann", "mailto:ann@example.com", ParticipantType::person, ParticipantStatus::declined),
        invitee("Me", "mailto:me@example.com", ParticipantType::unknown, ParticipantStatus::declined, true),
        invitee("Me again", "mailto:me@example.org", ParticipantType::person, ParticipantStatus::accepted,
                true),
    };
    const CalendarEvent event = *CalendarEvent::from(occurrence);
    EXPECT_TRUE(event.declined);
    EXPECT_EQ(event.attendees, std::vector<std::string>{"Ann"});
}

} // namespace
} // namespace tamsel
