/*
 * Drives a CalendarFeed against a fake calendar store, a throwaway defaults file and two hand-set
 * clocks, so that access, calendar choices, store changes and midnight can be played through
 * without a real calendar. A typical test fills the store, makes and starts the feed, and takes
 * what it publishes with nextSnapshot. A snapshot published before anyone asks waits in the
 * stream, so a test has to take it before it can look for a later one. requestAccess and
 * setIncluded also return a snapshot, which is compared with the published one where something
 * changed. Times are counted from fixed days in Berlin, so results do not depend on the machine's
 * date or zone.
 */
#include "Core/Meetings/Calendar/CalendarFeed.h"

#include "Platform/Testing/FakeCalendarStore.h"
#include "Platform/Testing/LogCapture.h"
#include "Platform/Testing/ManualClock.h"
#include "Platform/Testing/ManualWallClock.h"
#include "tests/Support/TemporaryDirectory.h"

#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using platform::CalendarAuthorization;
using platform::Date;
using platform::EventCalendar;
using platform::EventOccurrence;
using Access = CalendarFeed::Access;
using Snapshot = CalendarFeed::Snapshot;

// The feed is given this same calendar, so the days the tests count and the days the feed counts
// begin at the same instants.
const platform::Calendar feedBerlin = *platform::Calendar::inTimeZone("Europe/Berlin");
// 17 December 2026 in Berlin began at 16 December 23:00 UTC.
const Date feedToday = Date::fromSecondsSince1970(1797462000);

// Days are stepped by the calendar and hours are added as plain seconds, so fractions work:
// feedMoment(0, 10.5) is 10:30 on the fixed day, 37800 seconds after feedToday.
Date feedMoment(int days, double hours) {
    return feedBerlin.addingDays(days, feedToday).addingSeconds(hours * 3600);
}

// The one attendee matters: an event with neither attendees nor a call link makes no meeting, and
// tests that look for the occurrence would find an empty list.
EventOccurrence feedOccurrence(std::string id, std::string calendar, Date start, double minutes = 30) {
    EventOccurrence occurrence;
    occurrence.itemIdentifier = std::move(id);
    occurrence.startDate = start;
    occurrence.endDate = start.addingSeconds(minutes * 60);
    occurrence.title = "Call";
    occurrence.attendees = {{"Ann", "mailto:ann@example.com"}};
    occurrence.calendarIdentifier = std::move(calendar);
    return occurrence;
}

std::vector<std::string> snapshotMeetingIDs(const Snapshot& snapshot) {
    std::vector<std::string> ids;
    for (const CalendarMeeting& meeting : snapshot.meetings) {
        ids.push_back(meeting.id);
    }
    return ids;
}

// Builds the id the feed is expected to give a meeting: the item, an @ and the start in whole
// seconds. A standup at 11:00 on the fixed day becomes standup@1797501600, and a repeating event
// gets a different id for each start.
std::string idAt(const std::string& item, Date start) {
    return item + "@" + std::to_string(static_cast<long long>(start.secondsSince1970()));
}

// Members are destroyed in reverse order, so feed goes first, while the defaults it points to and
// the wall clock it reads still exist; keep it last. The fake store starts out with access
// granted, which the tests that set no status rely on.
struct CalendarFeedTests : ::testing::Test {
    testing::TemporaryDirectory directory;
    platform::UserDefaults defaults{directory.path() / "defaults.json"};
    std::shared_ptr<platform::FakeCalendarStore> store = platform::FakeCalendarStore::make();
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    // 10:00 in Berlin.
    platform::ManualWallClock wall{feedMoment(0, 10)};
    std::unique_ptr<CalendarFeed> feed;

    // One calendar has a colour and the other has none, so snapshots show both a converted colour
    // and the fallback. Sorted by source, Office comes before On This Computer, which keeps work
    // ahead of home in the expected lists.
    CalendarFeedTests() {
        store->setCalendars({
            {"work", "Work", "Office", platform::CalendarColor{1, 0, 0}},
            {"home", "Home", "On This Computer", std::nullopt},
        });
    }

    // Builds the feed without starting it, so a test can still prepare the store or the wall clock
    // and then choose between start() and requestAccess().
    CalendarFeed& makeFeed() {
        feed = std::make_unique<CalendarFeed>(
            CalendarFeed::Sources{store, &defaults, {clock, wall.reader(), [] { return feedBerlin; }}});
        return *feed;
    }

    // Waits until a snapshot is there. An ended stream gives a denied, empty snapshot instead, so
    // the test fails on a comparison and never reads an empty optional.
    Snapshot nextSnapshot() { return feed->snapshots().next().value_or(Snapshot{Access::denied, {}, {}}); }

    // Nothing was published since the last snapshot taken. Ends the stream.
    void expectNothingPublished() {
        // With nothing published next() would go on waiting, so a second thread asks it to stop
        // after 100 ms of real time. A published snapshot would come back in place of nullopt and
        // fail the check. The stop source is declared before the thread, whose destructor joins,
        // so the captured reference stays valid.
        std::stop_source stop;
        std::jthread stopper([&stop] {
            std::this_thread::sleep_for(100ms);
            stop.request_stop();
        });
        EXPECT_EQ(feed->snapshots().next(stop.get_token()), std::nullopt);
    }
};

TEST_F(CalendarFeedTests, BeforeAccessNothingIsReadOrWatched) {
    store->setStatus(CalendarAuthorization::notDetermined);
    makeFeed().start();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(nextSnapshot(), (Snapshot{Access::notDetermined, {}, {}}));
    EXPECT_EQ(store->listenerCount(), 0u);
    EXPECT_EQ(clock->sleeperCount(), 0u);
    EXPECT_TRUE(store->queries().empty());

    // Write-only access does not allow reading events, so it counts as denied. Starting again
    // publishes the new state, still without a listener.
    store->setStatus(CalendarAuthorization::writeOnly);
    feed->start();
    EXPECT_EQ(nextSnapshot(), (Snapshot{Access::denied, {}, {}}));
    EXPECT_EQ(store->listenerCount(), 0u);
}

// One granted request has to do four things: prompt once, publish the same snapshot it returns,
// log one line, and begin watching both the store and the clock.
TEST_F(CalendarFeedTests, AGrantedRequestIsLoggedPublishedAndStartsWatching) {
    store->setStatus(CalendarAuthorization::notDetermined);
    store->addOccurrence(feedOccurrence("standup", "work", feedMoment(0, 11)));
    platform::LogCapture log;
    makeFeed();

    const Snapshot answered = feed->requestAccess();
    EXPECT_EQ(store->requestCount(), 1u);
    EXPECT_EQ(answered.access, Access::granted);
    EXPECT_EQ(snapshotMeetingIDs(answered), std::vector<std::string>{idAt("standup", feedMoment(0, 11))});
    EXPECT_EQ(answered.calendars.size(), 2u);
    EXPECT_EQ(nextSnapshot(), answered);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"calendar access granted"});
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(log.entries()[0].subsystem, "com.tamselvoice");
    EXPECT_EQ(log.entries()[0].category, "meeting");
    EXPECT_EQ(store->listenerCount(), 1u);
    // The sleeper is waited for rather than counted at once. It is the clock half of watching, the
    // one that lets midnight publish by itself.
    EXPECT_TRUE(clock->waitForSleepers(1));

    // Asked again, it answers at once: no prompt, nothing published, nothing logged.
    EXPECT_EQ(feed->requestAccess(), answered);
    EXPECT_EQ(store->requestCount(), 1u);
    EXPECT_EQ(log.messages().size(), 1u);
    expectNothingPublished();
}

TEST_F(CalendarFeedTests, ADeniedOrFailedRequestIsLoggedAndAnswered) {
    store->setStatus(CalendarAuthorization::notDetermined);
    store->failRequests("The prompt could not be shown.");
    platform::LogCapture log;
    makeFeed();
    // A prompt that failed decides nothing: access stays undetermined, so the second request below
    // can ask again. The failure reaches the caller as a snapshot and the log as an error, not as
    // an exception.
    EXPECT_EQ(feed->requestAccess(), (Snapshot{Access::notDetermined, {}, {}}));
    EXPECT_EQ(nextSnapshot(), (Snapshot{Access::notDetermined, {}, {}}));

    store->answerRequests(false);
    EXPECT_EQ(feed->requestAccess(), (Snapshot{Access::denied, {}, {}}));
    EXPECT_EQ(nextSnapshot(), (Snapshot{Access::denied, {}, {}}));
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"calendar access request failed: The prompt could not be shown.",
                                        "calendar access denied"}));
    // A failure is logged as an error, while the user's refusal is an ordinary outcome and only a
    // notice.
    EXPECT_EQ(log.entries()[0].type, platform::LogType::error);
    EXPECT_EQ(log.entries()[1].type, platform::LogType::notice);
    EXPECT_EQ(store->listenerCount(), 0u);
}

// The order is by source, then title, then identifier: Contacts before Office, and the two
// calendars named Work are settled by b1 before b2 although the store lists b2 first. Birthdays is
// off by its trimmed title, Team because it is subscribed and Family because it is a birthday
// calendar.
TEST_F(CalendarFeedTests, CalendarsAreSortedWithTheirColoursAndDefaultChoices) {
    store->setCalendars({
        {"b2", "Work", "Office", platform::CalendarColor{0, 0.5, 1}},
        {"b1", "Work", "Office", platform::CalendarColor{1, 0, 0}},
        {"hol", "US Holidays", "Office", std::nullopt},
        {"bday", " Birthdays ", "Contacts", platform::CalendarColor{2, 0, 0}},
        {"sub", "Team", "Contacts", std::nullopt, true},
        {"contacts", "Family", "Contacts", std::nullopt, false, true},
    });
    makeFeed().start();
    const Snapshot snapshot = nextSnapshot();
    EXPECT_EQ(snapshot.calendars, (std::vector<CalendarInfo>{
                                      {"bday", " Birthdays ", "Contacts", 0x5E88C1, false},
                                      {"contacts", "Family", "Contacts", 0x5E88C1, false},
                                      {"sub", "Team", "Contacts", 0x5E88C1, false},
                                      {"hol", "US Holidays", "Office", 0x5E88C1, true},
                                      {"b1", "Work", "Office", 0xFF0000, true},
                                      {"b2", "Work", "Office", 0x0080FF, true},
                                  }));
}

TEST_F(CalendarFeedTests, ColoursRoundToTheNearestStep) {
    EXPECT_EQ(CalendarFeed::colorHex(platform::CalendarColor{1, 0, 0}), 0xFF0000u);
    EXPECT_EQ(CalendarFeed::colorHex(std::nullopt), 0x5E88C1u);
    // 127.5 rounds away from zero; 0.2 * 255 = 51.
    EXPECT_EQ(CalendarFeed::colorHex(platform::CalendarColor{0.5, 0.2, 1}), 0x8033FFu);
    // A component below 0 or not a number makes the whole colour unusable, so the fallback is
    // returned rather than a clamped value. The 2 in the sorting test above shows the same for
    // components over 1.
    EXPECT_EQ(CalendarFeed::colorHex(platform::CalendarColor{-0.1, 0, 0}), 0x5E88C1u);
    EXPECT_EQ(CalendarFeed::colorHex(platform::CalendarColor{0, 0, std::nan("")}), 0x5E88C1u);
}

// No included calendar must mean no query at all, rather than a query with an empty list of
// identifiers.
TEST_F(CalendarFeedTests, WithEveryCalendarExcludedAllAreListedAndNoEventIsRead) {
    defaults.set("calendars.included", {{"work", false}, {"home", false}});
    store->addOccurrence(feedOccurrence("standup", "work", feedMoment(0, 11)));
    makeFeed().start();
    const Snapshot snapshot = nextSnapshot();
    EXPECT_EQ(snapshot.access, Access::granted);
    EXPECT_TRUE(snapshot.meetings.empty());
    ASSERT_EQ(snapshot.calendars.size(), 2u);
    EXPECT_FALSE(snapshot.calendars[0].included);
    EXPECT_FALSE(snapshot.calendars[1].included);
    EXPECT_TRUE(store->queries().empty());
    // It watches all the same, so that a change of choice elsewhere shows.
    EXPECT_EQ(store->listenerCount(), 1u);
}

TEST_F(CalendarFeedTests, AChangeInTheStorePublishesWithoutACall) {
    makeFeed().start();
    EXPECT_TRUE(nextSnapshot().meetings.empty());
    store->addOccurrence(feedOccurrence("new", "home", feedMoment(0, 15)));
    // Adding the occurrence alone announces nothing; this call tells the feed's listener, which
    // reads the store again and publishes.
    store->notifyChanged();
    EXPECT_EQ(snapshotMeetingIDs(nextSnapshot()), std::vector<std::string>{idAt("new", feedMoment(0, 15))});
}

// A snapshot holds the meetings of today and of the next two days that have any. Before midnight
// today is empty, so day1 and day2 show. After it day1 is today, and day3 moves in as the second
// day to come.
TEST_F(CalendarFeedTests, MidnightPublishesWithoutACall) {
    // 23.99 hours is 36 seconds before midnight, so the feed's sleeper falls due within the one
    // minute waited for below.
    wall.set(feedMoment(0, 23.99));
    for (int day = 1; day <= 3; ++day) {
        store->addOccurrence(feedOccurrence("day" + std::to_string(day), "work", feedMoment(day, 9)));
    }
    makeFeed().start();
    EXPECT_EQ(snapshotMeetingIDs(nextSnapshot()),
              (std::vector<std::string>{idAt("day1", feedMoment(1, 9)), idAt("day2", feedMoment(2, 9))}));
    ASSERT_TRUE(clock->waitForSleeperDue(1min));
    // The wall clock has to move first. Advancing the other clock wakes the feed, which then reads
    // the wall clock to learn what day it is; in the other order it could still find the old day.
    wall.set(feedMoment(1, 0));
    clock->advance(1min);
    EXPECT_EQ(snapshotMeetingIDs(nextSnapshot()),
              (std::vector<std::string>{idAt("day1", feedMoment(1, 9)), idAt("day2", feedMoment(2, 9)),
                                        idAt("day3", feedMoment(3, 9))}));
}

TEST_F(CalendarFeedTests, ExcludingACalendarDropsItsMeetingsAndKeepsItListed) {
    store->addOccurrence(feedOccurrence("standup", "work", feedMoment(0, 11)));
    store->addOccurrence(feedOccurrence("dinner", "home", feedMoment(0, 19)));
    makeFeed().start();
    EXPECT_EQ(nextSnapshot().meetings.size(), 2u);

    const Snapshot snapshot = feed->setIncluded(false, "work");
    EXPECT_EQ(snapshotMeetingIDs(snapshot), std::vector<std::string>{idAt("dinner", feedMoment(0, 19))});
    EXPECT_EQ(snapshot.calendars,
              (std::vector<CalendarInfo>{{"work", "Work", "Office", 0xFF0000, false},
                                         {"home", "Home", "On This Computer", 0x5E88C1, true}}));
    EXPECT_EQ(nextSnapshot(), snapshot);
    // Only the calendar that was chosen is written. Home stays included by its default and gets no
    // entry.
    EXPECT_EQ(*defaults.object("calendars.included"), (nlohmann::json{{"work", false}}));
}

// Neither call may store a choice or publish. Without access the answer does show the denied
// state, but only to the caller, as the last check confirms.
TEST_F(CalendarFeedTests, AChoiceForNoCalendarOrWithoutAccessChangesNothing) {
    makeFeed().start();
    const Snapshot before = nextSnapshot();
    EXPECT_EQ(feed->setIncluded(false, "gone"), before);
    store->setStatus(CalendarAuthorization::denied);
    EXPECT_EQ(feed->setIncluded(false, "work"), (Snapshot{Access::denied, {}, {}}));
    EXPECT_EQ(defaults.object("calendars.included"), std::nullopt);
    expectNothingPublished();
}

TEST_F(CalendarFeedTests, TheWindowRunsFromTodaysStartForFourteenCalendarDays) {
    // 20 March 2027 in Berlin; summer time begins on the 28th, so the window is an hour short of 14 days.
    const Date marchToday = Date::fromSecondsSince1970(1805497200);
    wall.set(marchToday.addingSeconds(12 * 3600));
    // 14 days are 1209600 seconds; the hour lost to summer time leaves 1206000. Adding 14 times
    // 86400 would put the end at 01:00 and let too-late in.
    const Date windowEnd = marchToday.addingSeconds(14 * 86400 - 3600);
    // Starts at 23:00 the day before and lasts two hours, so it reaches into the window.
    // Overlapping is enough at the front, while an event starting exactly at the window's end is
    // out.
    store->addOccurrence(feedOccurrence("began-yesterday", "work", marchToday.addingSeconds(-3600), 120));
    store->addOccurrence(feedOccurrence("last-minute", "home", windowEnd.addingSeconds(-60)));
    store->addOccurrence(feedOccurrence("too-late", "home", windowEnd));
    makeFeed().start();
    EXPECT_EQ(snapshotMeetingIDs(nextSnapshot()),
              (std::vector<std::string>{idAt("began-yesterday", marchToday.addingSeconds(-3600)),
                                        idAt("last-minute", windowEnd.addingSeconds(-60))}));
    ASSERT_EQ(store->queries().size(), 1u);
    EXPECT_EQ(store->queries()[0].start, marchToday);
    EXPECT_EQ(store->queries()[0].end, windowEnd);
    EXPECT_EQ(store->queries()[0].calendarIdentifiers, (std::vector<std::string>{"work", "home"}));
}

// Two limits show in the numbers: 500 occurrences for one event and 2000 for the whole read. Flood
// 500, standup 1, flood0 500 and flood1 500 make 1501, which leaves 499 for flood2 and nothing for
// what follows.
TEST_F(CalendarFeedTests, AnEventRepeatingEveryMinuteIsCutAndTheOthersStay) {
    // Every minute of thirteen days from 10:30, then an event of its own, then five more floods.
    for (int minute = 0; minute < 13 * 24 * 60; ++minute) {
        store->addOccurrence(
            feedOccurrence("flood", "work", feedMoment(0, 10.5).addingSeconds(minute * 60.0), 1));
    }
    store->addOccurrence(feedOccurrence("standup", "work", feedMoment(0, 11)));
    for (int flood = 0; flood < 5; ++flood) {
        for (int minute = 0; minute < 600; ++minute) {
            store->addOccurrence(feedOccurrence("flood" + std::to_string(flood), "home",
                                                feedMoment(1, 0).addingSeconds(minute * 60.0), 1));
        }
    }
    // Starts today, before tomorrow's five floods, yet is added last. It is lost because
    // occurrences are taken in the order they were added, not by start.
    store->addOccurrence(feedOccurrence("late", "home", feedMoment(0, 20)));
    platform::LogCapture log;
    makeFeed().start();
    const Snapshot snapshot = nextSnapshot();
    std::map<std::string, std::size_t> perEvent;
    for (const CalendarMeeting& meeting : snapshot.meetings) {
        // Cuts the id at the @ to count by item. Looking up an item that never came gives 0, which
        // the checks for flood3 and late use.
        ++perEvent[meeting.id.substr(0, meeting.id.find('@'))];
    }
    EXPECT_EQ(perEvent["standup"], 1u);
    EXPECT_EQ(perEvent["flood"], 500u);
    EXPECT_EQ(perEvent["flood0"], 500u);
    EXPECT_EQ(perEvent["flood1"], 500u);
    EXPECT_EQ(perEvent["flood2"], 499u);
    EXPECT_EQ(perEvent["flood3"], 0u);
    // The limit for the whole read came first.
    EXPECT_EQ(perEvent["late"], 0u);
    // There were 18720 + 1 + 3000 + 1 = 21722 occurrences and 2000 were kept, so one line reports
    // the other 19722.
    EXPECT_EQ(log.messages(), std::vector<std::string>{"calendar read cut 19722 occurrences"});
}

TEST(CalendarFeedAccessTests, RawValuesAreTheCaseNames) {
    for (const Access access : {Access::notDetermined, Access::granted, Access::denied}) {
        EXPECT_EQ(Access::fromRawValue(access.rawValue()), access);
    }
    EXPECT_EQ(Access(Access::notDetermined).rawValue(), "notDetermined");
    // Raw values are matched by exact case, and an unknown one gives nothing rather than a
    // default.
    EXPECT_EQ(Access::fromRawValue("Granted"), std::nullopt);
    EXPECT_EQ(Access::of(CalendarAuthorization::restricted), Access::denied);
    EXPECT_EQ(Access::of(CalendarAuthorization::fullAccess), Access::granted);
}

} // namespace
} // namespace tamsel
