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

} // namespace
} // namespace platform
