#include "Platform/Net/HTTPDate.h"

#include <gtest/gtest.h>

namespace {

using platform::parseHTTPDate;

TEST(HTTPDateTest, TheFixedFormInGMT) {
    EXPECT_EQ(parseHTTPDate("Sun, 06 Nov 1994 08:49:37 GMT")->secondsSince1970(), 784111777);
    EXPECT_EQ(parseHTTPDate("sun, 6 nov 1994 08:49:37 UTC")->secondsSince1970(), 784111777);
    EXPECT_EQ(parseHTTPDate("Thu, 29 Feb 2024 00:00:00 GMT")->secondsSince1970(), 1709164800);
    for (const char* text : {"Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994",
                             "Sun, 06 Nov 1994 08:49:37", "Sun, 06 Nov 1994 08:49:37 PST",
                             "Thu, 30 Feb 2023 00:00:00 GMT", "Sun, 06 Nov 1994 24:00:00 GMT", "7", ""})
        EXPECT_FALSE(parseHTTPDate(text).has_value()) << text;
}

} // namespace
