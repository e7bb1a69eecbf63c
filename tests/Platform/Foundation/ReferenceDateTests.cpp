/*
 * Checks the conversion between a Date and seconds from the start of 2001 UTC in both directions,
 * and that unusable seconds give an empty result.
 */
#include "Platform/Foundation/ReferenceDate.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ReferenceDateTests, CountsFromTheStartOf2001AndKeepsMilliseconds) {
    // From 1970 to 2001 are 31 years with 8 leap days: 11323 days of 86400 seconds, or 978307200.
    EXPECT_EQ(secondsSinceReferenceDate(Date::fromSecondsSince1970(978307200)), 0);
    EXPECT_EQ(secondsSinceReferenceDate(Date::fromSecondsSince1970(0)), -978307200);
    // 2026-12-16 21:27:43.250 UTC
    const Date date = Date::fromMillisecondsSince1970(1797456463250);
    EXPECT_DOUBLE_EQ(secondsSinceReferenceDate(date), 819149263.25);
    EXPECT_EQ(dateFromSecondsSinceReferenceDate(819149263.25), date);
    // Unlike .25, .123 has no exact binary form, so the way back must round to the nearest
    // millisecond.
    EXPECT_EQ(dateFromSecondsSinceReferenceDate(
                  secondsSinceReferenceDate(Date::fromMillisecondsSince1970(1797456463123))),
              Date::fromMillisecondsSince1970(1797456463123));
}

TEST(ReferenceDateTests, SecondsADateCannotHoldGiveNothing) {
    EXPECT_FALSE(dateFromSecondsSinceReferenceDate(std::nan("")));
    EXPECT_FALSE(dateFromSecondsSinceReferenceDate(std::numeric_limits<double>::infinity()));
    // Finite, but about 31,700 years.
    EXPECT_FALSE(dateFromSecondsSinceReferenceDate(1e12));
}

} // namespace
} // namespace platform
