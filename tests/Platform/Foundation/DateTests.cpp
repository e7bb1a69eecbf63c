#include "Platform/Foundation/Date.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DateTests, StoreTextIsUtcToTheMillisecond) {
    // 2026-12-16 21:27:43.250 UTC
    Date date = Date::fromMillisecondsSince1970(1797456463250);
    EXPECT_EQ(date.storeText(), "2026-12-16 21:27:43.250");
    EXPECT_EQ(Date::fromStoreText("2026-12-16 21:27:43.250"), date);
    EXPECT_EQ(date.iso8601Text(), "2026-12-16T21:27:43.250Z");
}

TEST(DateTests, StoreTextTruncatesBelowTheMillisecondAndKeepsTimeOrder) {
    Date early = Date::fromSecondsSince1970(1.0009);
    Date late = Date::fromSecondsSince1970(1.001);
    EXPECT_EQ(early.storeText(), "1970-01-01 00:00:01.000");
    EXPECT_EQ(late.storeText(), "1970-01-01 00:00:01.001");
    EXPECT_LT(early.storeText(), late.storeText());
    // Before 1970 the digits still count forward within the second.
    EXPECT_EQ(Date::fromMillisecondsSince1970(-1).storeText(), "1969-12-31 23:59:59.999");
}

TEST(DateTests, ReadsTextWithoutMillisecondsAndRejectsAnythingElse) {
    EXPECT_EQ(Date::fromStoreText("2000-02-29 12:00:00"), Date::fromMillisecondsSince1970(951825600000));
    for (const char* bad : {"", "2001-02-29 12:00:00.000", "2000-13-01 00:00:00.000",
                            "2000-01-01T00:00:00.000", "2000-01-01 24:00:00.000", "2000-01-01 00:00:00.00",
                            "2000-01-01 00:00:00,000", "20x0-01-01 00:00:00.000"}) {
        EXPECT_FALSE(Date::fromStoreText(bad)) << bad;
    }
}

TEST(DateTests, YearsBeyondNanosecondsAreRefusedAndFarApartDatesStillCompare) {
    EXPECT_FALSE(Date::fromStoreText("9999-12-31 23:59:59.999"));
    EXPECT_FALSE(Date::fromStoreText("0001-01-01 00:00:00"));
    EXPECT_FALSE(Date::fromStoreText("2262-04-11 23:47:16.855"));
    EXPECT_EQ(Date::fromStoreText("2262-04-11 23:47:16.854")->millisecondsSince1970(), 9223372036854);
    EXPECT_EQ(Date::fromStoreText("1677-09-21 00:12:43.146")->millisecondsSince1970(), -9223372036854);

    const Date earliest = *Date::fromStoreText("1678-01-01 00:00:00");
    const Date latest = *Date::fromStoreText("2261-12-31 23:59:59");
    EXPECT_DOUBLE_EQ(latest.secondsSince(earliest), 18429206399.0);
    EXPECT_DOUBLE_EQ(earliest.secondsSince(latest), -18429206399.0);
    EXPECT_EQ(Date::fromMillisecondsSince1970(1500).secondsSince(Date::fromMillisecondsSince1970(250)), 1.25);
}

} // namespace
} // namespace platform
