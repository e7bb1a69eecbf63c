// Hour-and-minute spans of time as ICU writes them.
#include <string>

#include <gtest/gtest.h>

#include "Platform/Text/DateIntervalFormatter.h"

namespace platform {
namespace {

// 2026-12-17 at `hour`:`minute` UTC.
Date intervalMoment(int hour, int minute) {
    return Date::fromSecondsSince1970(1797465600.0 + hour * 3600.0 + minute * 60.0);
}

TEST(DateIntervalFormatterTest, WritesTheSharedHalfOfTheDayOnce) {
    DateIntervalFormatter formatter("en_US", "UTC");
    // Thin spaces around the en dash, a narrow no-break space before the day period.
    EXPECT_EQ(formatter.string(intervalMoment(10, 0), intervalMoment(11, 30)),
              "10:00\u2009\u2013\u200911:30\u202FAM");
    EXPECT_EQ(formatter.string(intervalMoment(11, 30), intervalMoment(13, 0)),
              "11:30\u202FAM\u2009\u2013\u20091:00\u202FPM");
    EXPECT_EQ(formatter.string(intervalMoment(10, 0), intervalMoment(10, 0)), "10:00\u202FAM");
}

TEST(DateIntervalFormatterTest, FollowsTheLocaleAndTheTimeZone) {
    EXPECT_EQ(
        DateIntervalFormatter("de_DE", "Europe/Berlin").string(intervalMoment(10, 0), intervalMoment(11, 30)),
        "11:00\u201312:30 Uhr");
}

} // namespace
} // namespace platform
