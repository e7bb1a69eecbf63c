/*
 * Checks which texts parseHTTPDate turns into seconds since 1970 and which give an empty optional,
 * including both ends of the range a Date can hold.
 */
#include "Platform/Net/HTTPDate.h"

#include <gtest/gtest.h>

namespace {

using platform::parseHTTPDate;

TEST(HTTPDateTest, TheFixedFormInGMT) {
    EXPECT_EQ(parseHTTPDate("Sun, 06 Nov 1994 08:49:37 GMT")->secondsSince1970(), 784111777);
    // Letter case, a one-digit day and UTC in place of GMT make no difference to the result.
    EXPECT_EQ(parseHTTPDate("sun, 6 nov 1994 08:49:37 UTC")->secondsSince1970(), 784111777);
    EXPECT_EQ(parseHTTPDate("Thu, 29 Feb 2024 00:00:00 GMT")->secondsSince1970(), 1709164800);
    // Older date layouts, a missing or different zone, impossible days and hour 24 are refused
    // rather than adjusted.
    for (const char* text : {"Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994",
                             "Sun, 06 Nov 1994 08:49:37", "Sun, 06 Nov 1994 08:49:37 PST",
                             "Thu, 30 Feb 2023 00:00:00 GMT", "Sun, 06 Nov 1994 24:00:00 GMT", "7", ""})
        EXPECT_FALSE(parseHTTPDate(text).has_value()) << text;
}

// A hostile server can send any four-digit year; only the seconds a Date holds (nanoseconds
// since 1970 in 64 bits) are read.
TEST(HTTPDateTest, YearsADateCannotHoldAreRefused) {
    // 64 bits of nanoseconds reach about 9223372036.85 seconds either way, so 9223372036 whole
    // seconds fit and one more does not.
    EXPECT_EQ(parseHTTPDate("Tue, 21 Sep 1677 00:12:44 GMT")->secondsSince1970(), -9223372036.0);
    EXPECT_EQ(parseHTTPDate("Fri, 11 Apr 2262 23:47:16 GMT")->secondsSince1970(), 9223372036.0);
    for (const char* text : {"Tue, 21 Sep 1677 00:12:43 GMT", "Fri, 11 Apr 2262 23:47:17 GMT",
                             "Fri, 31 Dec 9999 23:59:59 GMT", "Mon, 01 Jan 0001 00:00:00 GMT",
                             "Sat, 01 Jan 0000 00:00:00 GMT"}) {
        EXPECT_FALSE(parseHTTPDate(text).has_value()) << text;
    }
}

} // namespace
