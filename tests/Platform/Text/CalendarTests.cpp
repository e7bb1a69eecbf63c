#include "Platform/Text/Calendar.h"

#include <string_view>

#include "tests/Support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

Date utc(const char* storeText) {
    return *Date::fromStoreText(storeText);
}

Calendar calendarIn(const char* zone) {
    return *Calendar::inTimeZone(zone);
}

TEST(CalendarTests, TheDayStartsAtLocalMidnight) {
    const Calendar berlin = calendarIn("Europe/Berlin");
    EXPECT_EQ(berlin.startOfDay(utc("2026-12-17 15:30:12.345")), utc("2026-12-16 23:00:00"));
    // 00:30 in Berlin is still the 17th there, though UTC says the 16th.
    EXPECT_EQ(berlin.startOfDay(utc("2026-12-16 23:30:00")), utc("2026-12-16 23:00:00"));
    EXPECT_EQ(berlin.startOfDay(utc("2026-12-16 23:00:00")), utc("2026-12-16 23:00:00"));
    // Sub-millisecond parts of the moment do not leak into the start of its day.
    const Date almostMidnight(utc("2026-12-16 22:59:59.999").timePoint() + std::chrono::microseconds(500));
    EXPECT_EQ(berlin.startOfDay(almostMidnight), utc("2026-12-15 23:00:00"));
}

TEST(CalendarTests, ADayWhoseMidnightIsSkippedStartsAfterTheGap) {
    // Brazil moved its clocks from 00:00 to 01:00 on 4 November 2018.
    const Calendar saoPaulo = calendarIn("America/Sao_Paulo");
    EXPECT_EQ(saoPaulo.startOfDay(utc("2018-11-04 15:00:00")), utc("2018-11-04 03:00:00"));
    EXPECT_EQ(saoPaulo.startOfDay(utc("2018-11-03 15:00:00")), utc("2018-11-03 03:00:00"));
}

TEST(CalendarTests, AddingDaysKeepsTheLocalTimeAcrossSummerTime) {
    const Calendar berlin = calendarIn("Europe/Berlin");
    // Summer time begins on 29 March 2026 and ends on 25 October 2026.
    EXPECT_EQ(berlin.addingDays(1, utc("2026-03-28 23:00:00")), utc("2026-03-29 22:00:00"));
    EXPECT_EQ(berlin.addingDays(14, utc("2026-10-14 22:00:00")), utc("2026-10-28 23:00:00"));
    EXPECT_EQ(berlin.addingDays(-1, utc("2026-03-29 22:00:00")), utc("2026-03-28 23:00:00"));
    const Date withNanoseconds(utc("2026-12-17 10:00:00").timePoint() + std::chrono::nanoseconds(7));
    EXPECT_EQ(berlin.addingDays(2, withNanoseconds),
              Date(utc("2026-12-19 10:00:00").timePoint() + std::chrono::nanoseconds(7)));
}

TEST(CalendarTests, TheCurrentCalendarFollowsTheSystemTimeZone) {
    tamsel::testing::ScopedEnvironment environment;
    environment.set("TZ", "Asia/Tokyo");
    EXPECT_EQ(Calendar::current().timeZoneIdentifier(), "Asia/Tokyo");
    environment.set("TZ", "America/New_York");
    const Calendar newYork = Calendar::current();
    EXPECT_EQ(newYork.timeZoneIdentifier(), "America/New_York");
    EXPECT_EQ(newYork.startOfDay(utc("2026-12-17 03:00:00")), utc("2026-12-16 05:00:00"));
}

TEST(CalendarTests, EachCalendarAnswersInItsOwnZoneWhateverWasAskedBefore) {
    // Questions that set the hour, move by days or only read fields, in turn, for two zones and for a
    // zone made after the first went: each answer is the one a calendar asked nothing else gives.
    const Date moment = utc("2026-12-17 03:30:00");
    const Calendar berlin = calendarIn("Europe/Berlin");
    const Calendar tokyo = calendarIn("Asia/Tokyo");
    EXPECT_EQ(berlin.atTime(moment, 18, 45), utc("2026-12-17 17:45:00"));
    EXPECT_EQ(tokyo.startOfDay(moment), utc("2026-12-16 15:00:00"));
    EXPECT_EQ(berlin.startOfDay(moment), utc("2026-12-16 23:00:00"));
    EXPECT_EQ(tokyo.addingDays(3, moment), utc("2026-12-20 03:30:00"));
    EXPECT_EQ(berlin.year(utc("2026-12-31 23:30:00")), 2027);
    EXPECT_EQ(tokyo.daysBetween(moment, utc("2026-12-18 14:59:00")), 1);
    EXPECT_EQ(berlin.startOfDay(moment), utc("2026-12-16 23:00:00"));
    for (const char* zone : {"America/New_York", "Pacific/Auckland", "America/New_York"}) {
        const Calendar later = calendarIn(zone);
        const Date expected = std::string_view(zone) == "America/New_York" ? utc("2026-12-16 05:00:00")
                                                                           : utc("2026-12-16 11:00:00");
        EXPECT_EQ(later.startOfDay(moment), expected) << zone;
    }
}

TEST(CalendarTests, AnUnknownZoneGivesNoCalendar) {
    EXPECT_FALSE(Calendar::inTimeZone("Nowhere/Special").has_value());
    EXPECT_FALSE(Calendar::inTimeZone("").has_value());
    EXPECT_EQ(calendarIn("UTC").timeZoneIdentifier(), "UTC");
}

} // namespace
} // namespace platform
