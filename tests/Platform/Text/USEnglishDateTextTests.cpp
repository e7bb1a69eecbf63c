#include "Platform/Text/USEnglishDateText.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/Text/DateFormatter.h"
#include "Platform/Text/UserLocale.h"
#include "tests/Support/ScopedUserLocale.h"

namespace platform {
namespace {

TEST(USEnglishDateTextTests, WritesWhatICUsFormatterWritesInTheSameZone) {
    const tamsel::testing::ScopedUserLocale locale("en_US");
    ASSERT_TRUE(userLocaleIsUSEnglish());
    const DateFormatter formatter(DateFormatter::Style::longStyle, DateFormatter::Style::shortStyle);
    const double day = 86'400.0;
    // Around midnight and noon of days in both halves of the year, the last millisecond of a year, a leap
    // day, and moments before 1970, whose fractions round down.
    for (const double base :
         {1'741'942'800.0, 1'782'909'296.0, 1'798'761'600.0, 1'709'164'800.0, -86'400.5}) {
        for (const double offset : {0.0, -0.001, 59.999, 3'600.0 * 11 + 3'599.5, 3'600.0 * 12, day / 2 + 60,
                                    day - 61, -day / 3, 7 * day + 1'234}) {
            const Date moment = Date::fromSecondsSince1970(base + offset);
            EXPECT_EQ(usEnglishDateAndTimeText(moment), formatter.string(moment)) << base + offset;
        }
    }
}

TEST(USEnglishDateTextTests, OnlyUSEnglishLocalesAreUSEnglish) {
    for (const char* identifier : {"en", "en_US", "en_US_POSIX"}) {
        const tamsel::testing::ScopedUserLocale locale(identifier);
        EXPECT_TRUE(userLocaleIsUSEnglish()) << identifier;
    }
    // Canada writes "p.m.", Britain a 24-hour clock, and a currency keyword is another locale.
    for (const char* identifier : {"en_CA", "en_GB", "de_DE", "en_US@currency=EUR", ""}) {
        const tamsel::testing::ScopedUserLocale locale(identifier);
        EXPECT_FALSE(userLocaleIsUSEnglish()) << identifier;
    }
}

} // namespace
} // namespace platform
