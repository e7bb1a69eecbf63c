/*
 * Pins down a moment in time kept as nanoseconds since 1970, and its conversions to and from
 * seconds, milliseconds and UTC text. Text is written to the millisecond and read strictly. Values
 * outside the representable years, about 1677 to 2262, are refused when text or checked seconds
 * are read, and are clamped by the other conversions and by addingSeconds.
 */
#include "Platform/Foundation/Date.h"

#include <cmath>
#include <cstdint>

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
    // 1.0009 s is 1000.9 ms, which is cut to 1.000 and not rounded up to 1.001. Since the text has
    // a fixed width, comparing strings gives the order in time, to the millisecond.
    Date early = Date::fromSecondsSince1970(1.0009);
    Date late = Date::fromSecondsSince1970(1.001);
    EXPECT_EQ(early.storeText(), "1970-01-01 00:00:01.000");
    EXPECT_EQ(late.storeText(), "1970-01-01 00:00:01.001");
    EXPECT_LT(early.storeText(), late.storeText());
    // Before 1970 the digits still count forward within the second.
    EXPECT_EQ(Date::fromMillisecondsSince1970(-1).storeText(), "1969-12-31 23:59:59.999");
}

TEST(DateTests, ReadsTextWithoutMillisecondsAndRejectsAnythingElse) {
    // 2000 is divisible by 400 and so a leap year. 2001 is not one, so the same day is among the
    // rejected texts below.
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
    // A signed 64-bit count of nanoseconds ends at 9223372036.854775807 s. The millisecond .854
    // therefore still fits, while .855 in the check above does not.
    EXPECT_EQ(Date::fromStoreText("2262-04-11 23:47:16.854")->millisecondsSince1970(), 9223372036854);
    EXPECT_EQ(Date::fromStoreText("1677-09-21 00:12:43.146")->millisecondsSince1970(), -9223372036854);

    const Date earliest = *Date::fromStoreText("1678-01-01 00:00:00");
    const Date latest = *Date::fromStoreText("2261-12-31 23:59:59");
    // The two dates lie about 1.84e19 ns apart, twice what a signed 64-bit count can hold, so
    // subtracting the counts as integers would overflow.
    EXPECT_DOUBLE_EQ(latest.secondsSince(earliest), 18429206399.0);
    EXPECT_DOUBLE_EQ(earliest.secondsSince(latest), -18429206399.0);
    EXPECT_EQ(Date::fromMillisecondsSince1970(1500).secondsSince(Date::fromMillisecondsSince1970(250)), 1.25);
}

TEST(DateTests, SecondsWithWholeMillisecondsKeepThem) {
    // Most of these decimals have no exact double. The one nearest to 1700000000.123 lies slightly
    // below it, so plain truncation would give 122 ms. Conversion has to recover the intended
    // millisecond without rounding up a real fraction such as 1.0009.
    const struct {
        double seconds;
        std::int64_t milliseconds;
    } cases[] = {
        {1700000000.25, 1700000000250},
        {1700000000.123, 1700000000123},
        {1797456463.999, 1797456463999},
        {1.001, 1001},
        {0.001, 1},
        {-0.001, -1},
        {-1700000000.123, -1700000000123},
        {4102444800.007, 4102444800007},
        {9000000000.001, 9000000000001},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(Date::fromSecondsSince1970(row.seconds).millisecondsSince1970(), row.milliseconds)
            << std::fixed << row.seconds;
        // A default Date is the 1970 epoch, so adding the seconds must agree with converting them
        // directly.
        EXPECT_EQ(Date().addingSeconds(row.seconds).millisecondsSince1970(), row.milliseconds)
            << std::fixed << row.seconds;
    }
    // Where a double resolves nanoseconds, they stay.
    EXPECT_EQ(Date::fromSecondsSince1970(0.000000001).timePoint().time_since_epoch().count(), 1);
    // 1/16000 s is 62.5 microseconds, or 62500 ns, which must not be rounded to a coarser unit.
    EXPECT_EQ(Date::fromSecondsSince1970(1.0 / 16000).timePoint().time_since_epoch().count(), 62500);
}

TEST(DateTests, MomentsBeyondTheYearsADateHoldsSaturateOrAreRefused) {
    const Date latest = *Date::fromStoreText("2262-04-11 23:47:16.854");
    const Date earliest = *Date::fromStoreText("1677-09-21 00:12:43.146");
    // 2300-01-01, and 1640 when negated.
    for (const double seconds : {10413792000.0, 1e300, HUGE_VAL}) {
        EXPECT_FALSE(Date::checkedFromSecondsSince1970(seconds)) << seconds;
        // latest was read from text and stops at a whole millisecond, so the clamped value, which
        // goes on to the last nanoseconds, is strictly later.
        EXPECT_GT(Date::fromSecondsSince1970(seconds), latest) << seconds;
        EXPECT_EQ(Date::fromSecondsSince1970(seconds).storeText().substr(0, 4), "2262") << seconds;
        EXPECT_EQ(Date::fromSecondsSince1970(-seconds).storeText().substr(0, 4), "1677") << seconds;
    }
    EXPECT_FALSE(Date::checkedFromSecondsSince1970(NAN));
    // NaN compares false with everything, so clamping by comparison cannot place it. It gives the
    // epoch here, and addingSeconds leaves the date as it was.
    EXPECT_EQ(Date::fromSecondsSince1970(NAN), Date());
    EXPECT_EQ(Date::checkedFromSecondsSince1970(1700000000.25),
              Date::fromMillisecondsSince1970(1700000000250));

    EXPECT_EQ(latest.addingSeconds(86400).storeText().substr(0, 10), "2262-04-11");
    EXPECT_GE(latest.addingSeconds(86400), latest);
    EXPECT_LE(earliest.addingSeconds(-86400), earliest);
    EXPECT_EQ(earliest.addingSeconds(-1e300).storeText().substr(0, 4), "1677");
    EXPECT_EQ(latest.addingSeconds(NAN), latest);
    // Turning this many milliseconds into nanoseconds multiplies by 1000000 and would overflow, so
    // the limit has to be applied before the multiplication.
    EXPECT_EQ(Date::fromMillisecondsSince1970(INT64_MAX).storeText().substr(0, 4), "2262");
    EXPECT_EQ(Date::fromMillisecondsSince1970(INT64_MIN).storeText().substr(0, 4), "1677");
}

} // namespace
} // namespace platform
