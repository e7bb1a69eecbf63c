/*
 * Checks how Timeline turns stored rows, calendar events, an optional active meeting and a moment
 * into one focus plus day groups of recorded rows. Every time is built from fixed seconds and
 * every call passes a Berlin calendar, so no result depends on the machine's clock or zone. The
 * tests read the result directly through focus and recordedDays, or flattened through items() and
 * selections(), where the focus comes ahead of the history. An ASSERT on a size stands before the
 * indexing that relies on it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TamselVoice/State/Timeline.h"

namespace tamsel::app {
namespace {

// This is 23:13:20 on 14 November 2023 in Berlin, under 47 minutes before local midnight. An
// offset of 47 minutes or more therefore lands on the next day.
const platform::Date timelineNow = platform::Date::fromSecondsSince1970(1'700'000'000);

// Negative minutes give the past: -30 yields 1,699,998,200. The factor 60.0 makes the sum a
// double.
platform::Date minutesFromNow(int minutes) {
    return platform::Date::fromSecondsSince1970(1'700'000'000 + minutes * 60.0);
}

// Without an id each row gets a random one, so a test about the order of ids has to pass its own.
// The start also fills the later date argument.
MeetingRow timelineRow(platform::Date startedAt, std::optional<platform::UUID> id = std::nullopt) {
    return MeetingRow::make(id.value_or(platform::UUID::random()), "Call", "", startedAt, std::nullopt,
                            std::nullopt, startedAt, {});
}

CalendarMeeting timelineEvent(std::string id, platform::Date start, platform::Date end) {
    return CalendarMeeting{std::move(id), "Event", start, end, {"a@example.com"}, std::nullopt, std::nullopt};
}

// The optional is dereferenced unchecked, so the zone name has to be known on the machine that
// runs the tests.
platform::Calendar berlin() {
    return *platform::Calendar::inTimeZone("Europe/Berlin");
}

// The events are passed with evt-b first, so keeping the input order would give the wrong focus.
// Only the comparison of ids can pick evt-a.
TEST(TimelineTest, OfEqualUpcomingStartsTheSmallerIdIsTheFocus) {
    const auto start = minutesFromNow(10);
    const auto timeline = Timeline::meetings({},
                                             {timelineEvent("evt-b", start, minutesFromNow(40)),
                                              timelineEvent("evt-a", start, minutesFromNow(40))},
                                             std::nullopt, timelineNow, berlin());
    ASSERT_TRUE(timeline.focus.has_value());
    EXPECT_EQ(timeline.focus->id(), "event-evt-a");
}

// The end of an event is exclusive: one that runs from -30 to 0 minutes is over at 0, while one
// from -5 to 25 still counts. The second call passes both, so the ended event must not hide the
// running one.
TEST(TimelineTest, AMeetingEndingNowIsNoFocusButOneUnderWayIs) {
    const auto ended = timelineEvent("evt-ended", minutesFromNow(-30), timelineNow);
    const auto underWay = timelineEvent("evt-on", minutesFromNow(-5), minutesFromNow(25));
    EXPECT_EQ(Timeline::meetings({}, {ended}, std::nullopt, timelineNow, berlin()).focus, std::nullopt);
    EXPECT_EQ(Timeline::meetings({}, {ended, underWay}, std::nullopt, timelineNow, berlin()).focus,
              TimelineItem::upcoming(underWay));
}

TEST(TimelineTest, WhileRecordingNoCalendarMeetingIsAmongTheItems) {
    const MeetingRow stored = timelineRow(minutesFromNow(-60));
    const ActiveMeeting active{platform::UUID::random(), "Live", minutesFromNow(-2),
                               Meeting::State::recording};
    const auto timeline =
        Timeline::meetings({stored}, {timelineEvent("evt-1", minutesFromNow(5), minutesFromNow(30))}, active,
                           timelineNow, berlin());
    // The live meeting comes first and the stored row second. The event five minutes ahead appears
    // nowhere, although it would be the focus if nothing were being recorded.
    const auto items = timeline.items();
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].id(), "meeting-" + active.id.uuidString());
    EXPECT_EQ(items[1], TimelineItem::recorded(stored));
    for (const auto& item : items) {
        EXPECT_FALSE(std::holds_alternative<TimelineItem::Upcoming>(item.value()));
    }
}

// Only the state differs in kind from the recording case: once processing, the meeting gives up
// the focus to the next event and is listed in the history, even though no stored row exists for
// it yet.
TEST(TimelineTest, AProcessingMeetingWithoutRowJoinsTheHistoryAndTheEventIsFocus) {
    const ActiveMeeting active{platform::UUID::random(), "Done", minutesFromNow(-2),
                               Meeting::State::processing};
    const auto event = timelineEvent("evt-1", minutesFromNow(5), minutesFromNow(30));
    const auto timeline = Timeline::meetings({}, {event}, active, timelineNow, berlin());
    EXPECT_EQ(timeline.focus, TimelineItem::upcoming(event));
    ASSERT_EQ(timeline.recordedDays.size(), 1U);
    EXPECT_EQ(timeline.recordedDays[0].items[0].id, active.id);
    // The parentheses around the vector keep the macro from splitting its braced list at the
    // commas.
    EXPECT_EQ(timeline.selections(), (std::vector<WindowSelection>{WindowSelection::event("evt-1"),
                                                                   WindowSelection::meeting(active.id)}));
}

// The rows are two minutes apart and both fall on 14 November in UTC (22:59 and 23:01), so
// grouping by UTC days would give a single group.
TEST(TimelineTest, RowsEitherSideOfLocalMidnightFormTwoGroupsLaterDayFirst) {
    // 14 November 2023, 23:59 and 15 November, 00:01 in Berlin (UTC+1).
    const MeetingRow before = timelineRow(platform::Date::fromSecondsSince1970(1'700'002'740));
    const MeetingRow after = timelineRow(platform::Date::fromSecondsSince1970(1'700'002'860));
    const auto timeline = Timeline::meetings({before, after}, {}, std::nullopt, timelineNow, berlin());
    ASSERT_EQ(timeline.recordedDays.size(), 2U);
    EXPECT_EQ(timeline.recordedDays[0].items, std::vector<MeetingRow>{after});
    EXPECT_EQ(timeline.recordedDays[1].items, std::vector<MeetingRow>{before});
    EXPECT_EQ(timeline.recordedDays[0].day, berlin().startOfDay(after.startedAt));
}

// The ids differ in their first digit, 0 against F, and the smaller is passed first, so the
// expected order cannot come from the input order.
TEST(TimelineTest, RowsOfOneStartPutTheGreaterIdFirst) {
    const auto small = *platform::UUID::fromString("00000000-0000-4000-8000-000000000001");
    const auto great = *platform::UUID::fromString("F0000000-0000-4000-8000-000000000001");
    const auto timeline =
        Timeline::meetings({timelineRow(timelineNow, small), timelineRow(timelineNow, great)}, {},
                           std::nullopt, timelineNow, berlin());
    EXPECT_EQ(timeline.selections(), (std::vector<WindowSelection>{WindowSelection::meeting(great),
                                                                   WindowSelection::meeting(small)}));
}

TEST(TimelineTest, ByDayNeverMergesRunsThatAreNotAdjacent) {
    // Monday 13, Tuesday 14, Monday 13 November 2023, at noon in Berlin.
    const std::vector<double> noons{1'699'873'200, 1'699'959'600, 1'699'873'200};
    // byDay compares an element with the run before it and does not sort, so a caller that wants
    // one group per day must pass ordered elements. Here Monday, Tuesday, Monday stays three
    // groups, the first and last with the same day.
    const auto groups = Timeline::byDay(
        noons, [](double seconds) { return platform::Date::fromSecondsSince1970(seconds); }, berlin());
    ASSERT_EQ(groups.size(), 3U);
    EXPECT_EQ(groups[0].day, groups[2].day);
    EXPECT_NE(groups[0].day, groups[1].day);
}

TEST(TimelineTest, NothingGivesNoFocusAndNoDays) {
    const auto timeline = Timeline::meetings({}, {}, std::nullopt, timelineNow, berlin());
    EXPECT_EQ(timeline.focus, std::nullopt);
    EXPECT_TRUE(timeline.items().empty());
    EXPECT_TRUE(timeline.selections().empty());
}

} // namespace
} // namespace tamsel::app
