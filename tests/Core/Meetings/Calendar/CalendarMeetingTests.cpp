/*
 * Checks the rules that turn calendar events into meetings and pick among them.
 * CalendarMeeting::meetings filters and sorts the events, with videoLink finding a call link in
 * their texts; containing and nextMeetingDays then work on finished meetings. The functions get
 * their data and times as arguments, so fixed dates are enough and no clock or store is needed.
 */
#include "Core/Meetings/Calendar/CalendarMeeting.h"

#include <gtest/gtest.h>

namespace tamsel {
namespace {

using platform::Date;

// 17 December 2026, 09:00 UTC.
const Date meetingMorning = Date::fromSecondsSince1970(1797498000);

// By default the event passes the filter, since it has an attendee and is neither declined nor
// all-day. A test changes just the property it is about.
CalendarEvent callEvent(std::string id, std::vector<std::string> attendees = {"Ann"}) {
    CalendarEvent event;
    event.id = std::move(id);
    event.title = "Sync";
    event.start = meetingMorning;
    event.end = meetingMorning.addingSeconds(1800);
    event.attendees = std::move(attendees);
    event.calendarID = "work";
    return event;
}

std::vector<std::string> meetingIDs(const std::vector<CalendarMeeting>& meetings) {
    std::vector<std::string> ids;
    for (const CalendarMeeting& meeting : meetings) {
        ids.push_back(meeting.id);
    }
    return ids;
}

// An event needs an attendee or a call link to become a meeting, and being all-day or declined
// rules it out even so: allDay has both and is still dropped. A link to some other site, as in
// alone, is not enough.
TEST(CalendarMeetingTests, OnlyCallsBecomeMeetings) {
    CalendarEvent allDay = callEvent("all-day");
    allDay.isAllDay = true;
    allDay.url = "https://zoom.us/j/1";
    CalendarEvent declined = callEvent("declined");
    declined.declined = true;
    CalendarEvent alone = callEvent("alone", {});
    alone.location = "https://example.org/not-a-call";
    CalendarEvent linkInNotes = callEvent("link-in-notes", {});
    linkInNotes.notes = "Join at meet.google.com/abc-defg-hij please";
    CalendarEvent attendeesOnly = callEvent("attendees-only", {"Ann", "Bob"});

    const std::vector<CalendarMeeting> meetings =
        CalendarMeeting::meetings({allDay, declined, alone, linkInNotes, attendeesOnly});
    // Both start at the same time, so the order comes from the ids and not from the order of the
    // input.
    ASSERT_EQ(meetingIDs(meetings), (std::vector<std::string>{"attendees-only", "link-in-notes"}));
    EXPECT_EQ(meetings[0].attendees, (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(meetings[0].videoURL, std::nullopt);
    EXPECT_EQ(meetings[0].calendarID, "work");
    EXPECT_TRUE(meetings[1].attendees.empty());
    ASSERT_TRUE(meetings[1].videoURL.has_value());
    EXPECT_EQ(meetings[1].videoURL->string(), "http://meet.google.com/abc-defg-hij");
    EXPECT_EQ(meetings[1].start, meetingMorning);
    EXPECT_EQ(meetings[1].end, meetingMorning.addingSeconds(1800));
}

// Only a title of length zero is replaced. Two spaces are kept as they are, not trimmed to nothing
// first.
TEST(CalendarMeetingTests, AnEmptyTitleIsAnUntitledCallAndBlanksStay) {
    CalendarEvent untitled = callEvent("a");
    untitled.title = "";
    CalendarEvent blank = callEvent("b");
    blank.title = "  ";
    const std::vector<CalendarMeeting> meetings = CalendarMeeting::meetings({untitled, blank});
    ASSERT_EQ(meetings.size(), 2u);
    EXPECT_EQ(meetings[0].title, "Untitled call");
    EXPECT_EQ(meetings[1].title, "  ");
}

TEST(CalendarMeetingTests, MeetingsSortByStartThenByID) {
    CalendarEvent later = callEvent("a-later");
    // A minute later is enough to put this one last, although its id would sort first.
    later.start = meetingMorning.addingSeconds(60);
    // "e" + U+0301 sorts as "é", after "f"; equal ids keep their order.
    CalendarEvent accented = callEvent("e\u0301");
    CalendarEvent plain = callEvent("f");
    CalendarEvent twin = callEvent("f");
    twin.title = "Twin";
    // The accented id is stored as two characters, and compared byte by byte its leading e would
    // come before f. The expected order holds only if ids are compared in composed form. The twins
    // show that the sort is stable: Sync was given first and stays first.
    const std::vector<CalendarMeeting> meetings = CalendarMeeting::meetings({later, accented, plain, twin});
    EXPECT_EQ(meetingIDs(meetings), (std::vector<std::string>{"f", "f", "e\u0301", "a-later"}));
    EXPECT_EQ(meetings[0].title, "Sync");
    EXPECT_EQ(meetings[1].title, "Twin");
}

TEST(CalendarMeetingTests, TheVideoLinkIsTheFirstLinkToACallHost) {
    struct LinkCase {
        std::vector<std::optional<std::string>> texts;
        std::optional<std::string> link;
    };
    const LinkCase cases[] = {
        // The event's url beats a different call link in its location or notes.
        {{"https://teams.microsoft.com/l/1", "https://zoom.us/j/2", "https://meet.google.com/x"},
         "https://teams.microsoft.com/l/1"},
        // An unlisted host before the call link is passed over; so are absent texts.
        {{std::nullopt, "See https://example.org/agenda then https://webex.com/meet/ann"},
         "https://webex.com/meet/ann"},
        // Hosts compare without case, and subdomains of a listed domain count.
        {{"HTTPS://US02WEB.ZOOM.US/j/3"}, "HTTPS://US02WEB.ZOOM.US/j/3"},
        {{"https://teams.live.com/meet/9"}, "https://teams.live.com/meet/9"},
        {{"facetime.apple.com/join#v=1"}, "http://facetime.apple.com/join#v=1"},
        // A host that merely ends with the same letters does not.
        {{"https://notzoom.us/j/4 https://fakemeet.google.com.evil.example/x"}, std::nullopt},
        {{"https://zoom.us.example.org/j/5", "ann@zoom.us"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const LinkCase& item : cases) {
        // The link is turned into its string so that a found link and none at all can be compared
        // in one check.
        const std::optional<platform::URL> link = CalendarMeeting::videoLink(item.texts);
        EXPECT_EQ(link ? std::optional<std::string>(link->string()) : std::nullopt, item.link)
            << "first text: «" << (item.texts.empty() ? "" : item.texts[0].value_or("")) << "»";
    }
}

// The values are given by position, so they follow the order of CalendarMeeting's fields. The
// meeting has no attendees and no link, because containing and nextMeetingDays do not filter on
// them.
CalendarMeeting calendarMeetingAt(std::string id, Date start, double minutes) {
    return {std::move(id), "Call", start, start.addingSeconds(minutes * 60), {}, std::nullopt, std::nullopt};
}

// Both ends are inclusive. A call from 09:00 to 09:30 UTC is found from 08:55:00 to 09:30:00, and
// a second outside on either side finds none.
TEST(CalendarMeetingTests, TheMeetingUnderWayCountsFromFiveMinutesBeforeItsStart) {
    const CalendarMeeting call = calendarMeetingAt("call", meetingMorning, 30);
    const auto found = [&](double secondsFromStart) {
        const auto meeting =
            CalendarMeeting::containing(meetingMorning.addingSeconds(secondsFromStart), {call});
        return meeting ? meeting->id : "none";
    };
    EXPECT_EQ(found(-301), "none");
    EXPECT_EQ(found(-300), "call");
    EXPECT_EQ(found(1800), "call");
    EXPECT_EQ(found(1801), "none");
}

TEST(CalendarMeetingTests, OfOverlappingMeetingsTheLaterStartWinsThenTheFirst) {
    const std::vector<CalendarMeeting> meetings = {
        calendarMeetingAt("early", meetingMorning, 60),
        calendarMeetingAt("late-first", meetingMorning.addingSeconds(900), 60),
        calendarMeetingAt("late-second", meetingMorning.addingSeconds(900), 60),
        calendarMeetingAt("early-again", meetingMorning, 60),
    };
    // 20 minutes in, all four are running. The two that began at 15 minutes beat the earlier ones,
    // and of those two the first in the list wins.
    EXPECT_EQ(CalendarMeeting::containing(meetingMorning.addingSeconds(1200), meetings)->id, "late-first");
    // One minute in, the later pair is 14 minutes away, beyond the five-minute lead, so only the
    // early ones count.
    EXPECT_EQ(CalendarMeeting::containing(meetingMorning.addingSeconds(60), meetings)->id, "early");
    EXPECT_EQ(CalendarMeeting::containing(meetingMorning, {}), std::nullopt);
}

// Today is the 17th, and the next two days with meetings are the 20th and the 22nd, so in-6 and
// in-9 fall away. Days without meetings are not counted. Nothing is cut at the front: yesterday's
// meeting and the one at the start of today stay, although both are over.
TEST(CalendarMeetingTests, NextMeetingDaysKeepsTodayAndTheNextTwoDaysWithMeetings) {
    const platform::Calendar berlin = *platform::Calendar::inTimeZone("Europe/Berlin");
    // 17 December, 23:30 in Berlin; its day began at 16 December 23:00 UTC.
    const Date now = Date::fromSecondsSince1970(1797546600);
    const Date todayStart = Date::fromSecondsSince1970(1797462000);
    // Days begin at midnight in Berlin, not in UTC. today-early starts at 23:00 UTC on the 16th
    // and still belongs to the 17th, and in-5 at 0 hours belongs to the day it opens.
    const auto inDays = [&](std::string id, int days, double hours) {
        return calendarMeetingAt(std::move(id),
                                 berlin.addingDays(days, todayStart).addingSeconds(hours * 3600), 30);
    };
    const std::vector<CalendarMeeting> meetings = {
        inDays("yesterday", -1, 22), inDays("today-early", 0, 0), inDays("today", 0, 23.75),
        inDays("in-3", 3, 9),        inDays("in-3-again", 3, 15), inDays("in-5", 5, 0),
        inDays("in-6", 6, 9),        inDays("in-9", 9, 9),
    };
    EXPECT_EQ(meetingIDs(CalendarMeeting::nextMeetingDays(meetings, now, berlin)),
              (std::vector<std::string>{"yesterday", "today-early", "today", "in-3", "in-3-again", "in-5"}));
    EXPECT_TRUE(CalendarMeeting::nextMeetingDays({}, now, berlin).empty());
}

} // namespace
} // namespace tamsel
