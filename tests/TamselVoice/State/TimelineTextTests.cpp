/*
 * Checks the texts and sums shown with the timeline: day titles, abbreviated lengths and the talk
 * time of one channel. Day titles depend on the date, the current moment, the calendar's zone and
 * the user's locale, so each of those tests fixes all four. Instants are written in UTC and the
 * calendar shifts them to local time, which is why a case near midnight carries another date in
 * its text than in its title. The length and talk time cases are plain milliseconds and need no
 * calendar.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TamselVoice/State/Timeline.h"
#include "tests/Support/ScopedUserLocale.h"

namespace tamsel::app {
namespace {

// An instant given in UTC ("2025-06-10 16:30:00": mid-day in New York and Berlin).
platform::Date utcInstant(const char* text) {
    // The text has to parse, as the optional is dereferenced without a check.
    return *platform::Date::fromStoreText(text);
}

// The cases walk outwards from the current day. Two to six days back give the bare weekday; seven
// days back would repeat today's weekday, so 3 June gets its date instead. Later than tomorrow,
// the title has weekday and date, and a year is added when it differs from the current one.
TEST(TimelineTextTest, DayTitlesNameNearDaysAndDateTheOthers) {
    // The locale is held in a named local so that it lasts until the end of the test; a temporary
    // would be gone before the first title is made.
    const tamsel::testing::ScopedUserLocale locale("en_US");
    const platform::Calendar newYork = *platform::Calendar::inTimeZone("America/New_York");
    const platform::Date now = utcInstant("2025-06-10 16:30:00"); // a Tuesday
    struct DayCase {
        platform::Date date;
        platform::Date now;
        std::string expected;
    };
    // Two days on from here lies in another year, so the year must appear even though the distance
    // is small.
    const platform::Date newYearsEve = utcInstant("2025-12-31 16:30:00");
    const std::vector<DayCase> cases{
        // 23:59 and 00:01 local time.
        {utcInstant("2025-06-11 03:59:00"), now, "Today"},
        {utcInstant("2025-06-11 04:01:00"), now, "Tomorrow"},
        {utcInstant("2025-06-10 03:59:00"), now, "Yesterday"},
        {utcInstant("2025-06-08 16:30:00"), now, "Sunday"},
        {utcInstant("2025-06-04 16:30:00"), now, "Wednesday"},
        {utcInstant("2025-06-03 16:30:00"), now, "June 3"},
        {utcInstant("2025-06-12 16:30:00"), now, "Thursday, June 12"},
        {utcInstant("2026-01-02 16:30:00"), newYearsEve, "Friday, January 2, 2026"},
        {utcInstant("2024-11-22 16:30:00"), now, "November 22, 2024"},
    };
    for (const DayCase& item : cases) {
        EXPECT_EQ(Timeline::dayTitle(item.date, item.now, newYork), item.expected);
    }
}

TEST(TimelineTextTest, DaysAreCountedInTheCalendarsZoneAcrossSummerTime) {
    const tamsel::testing::ScopedUserLocale locale("en_US");
    const platform::Calendar newYork = *platform::Calendar::inTimeZone("America/New_York");
    // 2025-03-09 is 23 hours long there: from a minute after its midnight to a minute before the next
    // day's end is under 47 hours, and one day by the calendar.
    const platform::Date earlyOnShortDay = utcInstant("2025-03-09 05:01:00");
    // In local time this is 23:59 on 10 March, and the earlier instant is 00:01 on 9 March. They
    // are 46 hours 58 minutes apart, so rounding to 24-hour days would give two days instead of
    // one.
    const platform::Date lateNextDay = utcInstant("2025-03-11 03:59:00");
    EXPECT_EQ(Timeline::dayTitle(earlyOnShortDay, lateNextDay, newYork), "Yesterday");
    EXPECT_EQ(Timeline::dayTitle(lateNextDay, earlyOnShortDay, newYork), "Tomorrow");
    // Thirteen hours earlier is the same day in New York and the day before in Tokyo.
    const platform::Calendar tokyo = *platform::Calendar::inTimeZone("Asia/Tokyo");
    // The instants are 03:59 UTC on 11 March and 14:59 UTC on 10 March. New York reads them as
    // 23:59 and 10:59 on 10 March, Tokyo as 12:59 on 11 March and 23:59 on 10 March.
    EXPECT_EQ(Timeline::dayTitle(lateNextDay, lateNextDay.addingSeconds(-13 * 3600), newYork), "Today");
    EXPECT_EQ(Timeline::dayTitle(lateNextDay, lateNextDay.addingSeconds(-13 * 3600), tokyo), "Tomorrow");
}

TEST(TimelineTextTest, TheDayTitleFollowsTheUserLocale) {
    // The date is two days ahead, so the title takes the form with weekday and date, now with
    // German names and the day before the month.
    const tamsel::testing::ScopedUserLocale locale("de_DE");
    const platform::Calendar berlin = *platform::Calendar::inTimeZone("Europe/Berlin");
    EXPECT_EQ(
        Timeline::dayTitle(utcInstant("2025-06-12 16:30:00"), utcInstant("2025-06-10 16:30:00"), berlin),
        "Donnerstag, 12. Juni");
}

TEST(TimelineTextTest, LengthsAreAbbreviatedUnitsWithZeroUnitsLeftOut) {
    const tamsel::testing::ScopedUserLocale locale("en_US");
    // Values are cut down, never rounded up: 59,999 ms stays 59 sec and 3,599,999 ms stays 59 min.
    // Seconds vanish from one minute on, negative lengths count as zero, and hours do not roll
    // over into days, so 90,061,000 ms reads 25 hr, 1 min.
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {0, "0 sec"},
        {999, "0 sec"},
        {-5'000, "0 sec"},
        {45'999, "45 sec"},
        {59'999, "59 sec"},
        {60'000, "1 min"},
        {3'600'000, "1 hr"},
        {5'400'000, "1 hr, 30 min"},
        {3'599'999, "59 min"},
        {36'000'000, "10 hr"},
        {90'061'000, "25 hr, 1 min"},
    };
    for (const auto& [milliseconds, expected] : cases) {
        EXPECT_EQ(minutesText(milliseconds), expected) << milliseconds << " ms";
    }
}

TEST(TimelineTextTest, TalkTimeAddsUpOneChannelAndSkipsBackwardSegments) {
    const platform::UUID meeting = platform::UUID::random();
    const auto segment = [&](Segment::Channel channel, std::int64_t startMs, std::int64_t endMs) {
        Segment item;
        item.meetingID = meeting;
        item.channel = channel;
        item.startMs = startMs;
        item.endMs = endMs;
        return item;
    };
    // The segment from 5,000 to 4,000 ends before it starts and adds nothing. The channel you
    // therefore has 1,500 + 2,000 = 3,500 ms; subtracting the backward second would give 2,500.
    const std::vector<Segment> segments{
        segment(Segment::Channel::you, 0, 1'500), segment(Segment::Channel::others, 1'500, 9'000),
        segment(Segment::Channel::you, 5'000, 4'000), segment(Segment::Channel::you, 10'000, 12'000)};
    EXPECT_EQ(talkMs(segments, Segment::Channel::you), 3'500);
    EXPECT_EQ(talkMs(segments, Segment::Channel::others), 7'500);
    EXPECT_EQ(talkMs({}, Segment::Channel::you), 0);
}

} // namespace
} // namespace tamsel::app
