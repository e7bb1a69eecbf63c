/*
 * Builds the home page's day from meetings, a moment and a calendar, and checks the strip's
 * bounds, the meetings it keeps and the blocks laid out on it. The constructor picks today's
 * meetings and widens the strip to hold them; blocks() then turns times into points for a given
 * width. Moments are fixed and zones named, so results do not depend on when or where the tests
 * run. Expected bounds are local wall-clock times, which matters on days when the clocks change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TamselVoice/State/Home/HomeDay.h"

namespace tamsel::app {
namespace {

const platform::Calendar homeCalendar = *platform::Calendar::inTimeZone("Europe/Berlin");
// 2025-06-10 14:00 in Berlin.
const platform::Date homeNow = *platform::Date::fromStoreText("2025-06-10 12:00:00");

// The wall-clock time on the day of `now`, `dayOffset` days later.
platform::Date homeAt(int hour, int minute = 0, int dayOffset = 0) {
    // The day is moved first and the time set on it afterwards, so the result is that wall-clock
    // time even if the days between are not all 24 hours long.
    return homeCalendar.atTime(homeCalendar.addingDays(dayOffset, homeNow), hour, minute);
}

CalendarMeeting homeMeeting(std::string id, platform::Date start, platform::Date end) {
    return CalendarMeeting{std::move(id), "Call", start, end, {"a@example.com"}, std::nullopt, std::nullopt};
}

std::vector<std::string> homeEventIDs(const HomeDay& day) {
    std::vector<std::string> ids;
    for (const CalendarMeeting& meeting : day.events) {
        ids.push_back(meeting.id);
    }
    return ids;
}

TEST(HomeDayTest, TheStripSpansSevenToNineAndWidensByWholeHoursWithinToday) {
    struct SpanCase {
        const char* name;
        std::vector<CalendarMeeting> meetings;
        platform::Date start;
        platform::Date end;
    };
    const platform::Date today = homeCalendar.startOfDay(homeNow);
    const platform::Date tomorrow = homeCalendar.startOfDay(homeAt(12, 0, 1));
    // The strip runs from 7 to 21 unless a meeting sticks out. 6:30 rounds down to 6 and 21:10 up
    // to 22, while an end at exactly 22 adds no further hour. Meetings that cross midnight widen
    // it to the edge of today and no further.
    const std::vector<SpanCase> cases{
        {"no meetings", {}, homeAt(7), homeAt(21)},
        {"an early meeting", {homeMeeting("a", homeAt(6, 30), homeAt(7, 15))}, homeAt(6), homeAt(21)},
        {"a late meeting", {homeMeeting("a", homeAt(20, 30), homeAt(21, 10))}, homeAt(7), homeAt(22)},
        {"one ending on the hour", {homeMeeting("a", homeAt(20, 30), homeAt(22))}, homeAt(7), homeAt(22)},
        {"one from yesterday", {homeMeeting("a", homeAt(23, 0, -1), homeAt(1))}, today, homeAt(21)},
        {"one into tomorrow", {homeMeeting("a", homeAt(23, 30), homeAt(0, 30, 1))}, homeAt(7), tomorrow},
    };
    for (const SpanCase& item : cases) {
        const HomeDay day(item.meetings, homeNow, homeCalendar);
        EXPECT_EQ(day.start, item.start) << item.name;
        EXPECT_EQ(day.end, item.end) << item.name;
        EXPECT_EQ(day.events, item.meetings) << item.name;
    }
    EXPECT_TRUE(HomeDay({}, homeNow, homeCalendar).blocks(700).empty());
}

TEST(HomeDayTest, TheStripsHoursAreLocalOnesAlsoWhenTheClocksGoBackOrRunHalfAnHourApart) {
    // 2025-10-26 in Berlin: 02:00 to 03:00 comes twice. A meeting from the second 02:30 widens the strip
    // to the second 02:00, not the first.
    const platform::Date secondHalfPastTwo = *platform::Date::fromStoreText("2025-10-26 01:30:00");
    // The clocks go back at 01:00 UTC, so 01:30 UTC is the second 02:30 and its hour began at
    // 01:00 UTC. The first 02:00 was at 00:00 UTC, an hour too early.
    const HomeDay fallBack({homeMeeting("a", secondHalfPastTwo, secondHalfPastTwo.addingSeconds(1800))},
                           *platform::Date::fromStoreText("2025-10-26 10:00:00"), homeCalendar);
    EXPECT_EQ(fallBack.start, *platform::Date::fromStoreText("2025-10-26 01:00:00"));

    // Kolkata is 5 h 30 min ahead: its 06:45 is 01:15 UTC, and the strip starts at its 06:00.
    const platform::Calendar kolkata = *platform::Calendar::inTimeZone("Asia/Kolkata");
    const platform::Date quarterToSeven = *platform::Date::fromStoreText("2025-06-10 01:15:00");
    const HomeDay halfHourZone({homeMeeting("a", quarterToSeven, quarterToSeven.addingSeconds(1800))},
                               quarterToSeven, kolkata);
    EXPECT_EQ(halfHourZone.start, *platform::Date::fromStoreText("2025-06-10 00:30:00"));
    // The usual end, 21:00 in Kolkata, is 15:30 UTC. Rounding to whole UTC hours would miss both
    // bounds by half an hour.
    EXPECT_EQ(halfHourZone.end, *platform::Date::fromStoreText("2025-06-10 15:30:00"));
}

TEST(HomeDayTest, TodaysLastingMeetingsAreKeptInStartThenIdOrder) {
    // Dropped are the meeting without length, the one that ends just as today starts and the one
    // that starts as tomorrow does. The two at 9:00 tie on their start, so their ids decide: a
    // before b.
    const HomeDay day({homeMeeting("late", homeAt(15), homeAt(16)), homeMeeting("b", homeAt(9), homeAt(10)),
                       homeMeeting("empty", homeAt(11), homeAt(11)),
                       homeMeeting("ended-at-midnight", homeAt(23, 0, -1), homeAt(0)),
                       homeMeeting("tomorrow", homeAt(0, 0, 1), homeAt(1, 0, 1)),
                       homeMeeting("a", homeAt(9), homeAt(9, 30))},
                      homeNow, homeCalendar);
    EXPECT_EQ(homeEventIDs(day), (std::vector<std::string>{"a", "b", "late"}));
}

TEST(HomeDayTest, BlocksAreAtLeastWideEnoughToReadAndTakeTheFirstLaneWithRoom) {
    const auto lanesOf = [](const std::vector<CalendarMeeting>& meetings) {
        std::vector<std::int64_t> lanes;
        for (const HomeDay::Block& block : HomeDay(meetings, homeNow, homeCalendar).blocks(700)) {
            lanes.push_back(block.lane);
        }
        return lanes;
    };
    // At 50 points an hour and 104 points a block, the first covers 100 to 204 and the second 125
    // to 229, so they need two lanes although the meetings do not overlap. A third at 11:30 starts
    // at 225 and fits lane 0. At 11:00 it starts at 200, before either lane is free, and takes
    // lane 2.
    const CalendarMeeting nine = homeMeeting("1", homeAt(9), homeAt(9, 30));
    const CalendarMeeting nineThirty = homeMeeting("2", homeAt(9, 30), homeAt(10));
    EXPECT_EQ(lanesOf({nine, nineThirty, homeMeeting("3", homeAt(11, 30), homeAt(12))}),
              (std::vector<std::int64_t>{0, 1, 0}));
    EXPECT_EQ(lanesOf({nine, nineThirty, homeMeeting("3", homeAt(11), homeAt(11, 30))}),
              (std::vector<std::int64_t>{0, 1, 2}));

    // 14 hours on 700 points: 50 points an hour.
    const HomeDay day(
        {homeMeeting("short", homeAt(9), homeAt(9, 5)), homeMeeting("last", homeAt(20, 30), homeAt(21))},
        homeNow, homeCalendar);
    const std::vector<HomeDay::Block> blocks = day.blocks(700);
    ASSERT_EQ(blocks.size(), 2U);
    // The bar shows the true length: five minutes are 50 * 5 / 60 points. The block around it is
    // widened to 104, and its x is two hours after 7:00, or 100.
    EXPECT_NEAR(blocks[0].bar, 4.1667, 0.001);
    EXPECT_DOUBLE_EQ(blocks[0].width, 104);
    EXPECT_DOUBLE_EQ(blocks[0].x, 100);
    EXPECT_DOUBLE_EQ(blocks[0].barOffset, 0);
    // The last one slides left to fit and keeps its bar at the meeting's start.
    EXPECT_DOUBLE_EQ(blocks[1].x, 596);
    EXPECT_DOUBLE_EQ(blocks[1].x + blocks[1].width, 700);
    // 20:30 lies at 13.5 * 50 = 675, and 104 more would end at 779. The block moves left by the 79
    // points too many, and the bar is offset by the same 79 to stay at 675.
    EXPECT_DOUBLE_EQ(blocks[1].barOffset, 79);
    EXPECT_DOUBLE_EQ(blocks[1].bar, 25);

    // A strip narrower than a block: every block fills it, each in a lane of its own.
    const std::vector<HomeDay::Block> narrow = day.blocks(60);
    // 60 points are less than the 104 a block needs, so the width is capped at the strip's and x
    // is held at 0. Blocks that all cover the same points cannot share a lane.
    ASSERT_EQ(narrow.size(), 2U);
    for (std::size_t index = 0; index < narrow.size(); ++index) {
        EXPECT_DOUBLE_EQ(narrow[index].x, 0);
        EXPECT_DOUBLE_EQ(narrow[index].width, 60);
        EXPECT_EQ(narrow[index].lane, static_cast<std::int64_t>(index));
    }
}

} // namespace
} // namespace tamsel::app
