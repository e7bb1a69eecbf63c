#include "Platform/Foundation/LocalDateText.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/Support/ScopedEnvironment.h"

namespace platform {
namespace {

TEST(LocalDateTextTests, TheDayAndMinuteOnTheLocalClockAcrossItsChanges) {
    struct Case {
        const char* zone;
        double secondsSince1970;
        const char* text;
    };
    const Case cases[] = {
        {"UTC", 1741942800.0, "2025-03-14 09:00"},
        // A moment half a second before 1970 lies in the minute before it.
        {"UTC", -0.5, "1969-12-31 23:59"},
        {"UTC", 59.999, "1970-01-01 00:00"},
        // Summer time, and both passes through the hour the clocks repeat when it ends.
        {"Europe/Berlin", 1782909296.0, "2026-07-01 14:34"},
        {"Europe/Berlin", 1792888200.0, "2026-10-25 02:30"},
        {"Europe/Berlin", 1792891800.0, "2026-10-25 02:30"},
        // Brazil moved its clocks from 00:00 to 01:00 on 4 November 2018.
        {"America/Sao_Paulo", 1541300400.0, "2018-11-04 01:00"},
        {"America/Sao_Paulo", 1541300399.0, "2018-11-03 23:59"},
    };
    tamsel::testing::ScopedEnvironment environment;
    for (const Case& each : cases) {
        environment.set("TZ", each.zone);
        const Date moment = Date::fromSecondsSince1970(each.secondsSince1970);
        EXPECT_EQ(localMinuteText(moment), each.text) << each.zone << " " << each.secondsSince1970;
        EXPECT_EQ(localDayText(moment), std::string(each.text).substr(0, 10)) << each.zone;
    }
}

} // namespace
} // namespace platform
