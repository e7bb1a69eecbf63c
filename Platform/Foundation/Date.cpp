/*
 * Converts between a 64-bit count of nanoseconds since 1970 and seconds, milliseconds and UTC
 * text. Seconds given as a double pass through nanosecondsIn, which reports what does not fit; its
 * callers then either hand on the absence or clamp to the first or last moment. Text is written
 * from the calendar fields of Fields, and read back by checking length, separators, digits and
 * calendar in turn before a date is built.
 */
#include "Platform/Foundation/Date.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

namespace platform {
namespace {

using namespace std::chrono;

// Digits at text[pos, pos+count) as a number; -1 when any is not a digit.
int readDigits(std::string_view text, std::size_t pos, std::size_t count) {
    // There is no bounds check here: fromStoreText fixes the length at 19 or 23 before it calls.
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The UTC calendar day and time of day of a moment. Flooring keeps the time of day from going
// negative before 1970: one millisecond before the epoch becomes 1969-12-31 and 23:59:59.999.
struct Fields {
    year_month_day day;
    hh_mm_ss<milliseconds> time;
    explicit Fields(Date::TimePoint point)
        : day(floor<days>(point)), time(floor<milliseconds>(point) - floor<days>(point)) {}
};

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;

// `seconds` in whole nanoseconds, or nothing when they do not fit in 64 bits (or for NaN). The whole
// seconds and the fraction are converted apart, and the fraction is rounded to the finest power of ten
// of nanoseconds that the number still resolves: a double near 2023 resolves about 240 ns, so
// 1700000000.25 or .123 must not come out a few nanoseconds short of its millisecond.
std::optional<std::int64_t> nanosecondsIn(double seconds) {
    // 2^63 ns is just over 9223372036 s; the sum below checks the last second exactly.
    constexpr double wholeLimit = 9'223'372'037.0;
    // Written as a negated "less than" so that NaN, which fails every ordered comparison, is
    // refused as well.
    if (!(std::abs(seconds) < wholeLimit)) {
        return std::nullopt;
    }
    // Floor keeps the fraction from being negative: -1.25 splits into -2 and 0.75.
    const double whole = std::floor(seconds);
    // Exact: both lie within the same power of two, or the fraction needs no more bits than 1 has.
    const double fraction = seconds - whole;
    const double magnitude = std::abs(seconds);
    // The gap to the next double, in nanoseconds. Near 1700000000 it is 2^-22 s, about 238 ns, so
    // the granularity grows to 1000 and a fraction of .123 rounds to exactly 123000000 ns.
    const double resolution = (std::nextafter(magnitude, wholeLimit) - magnitude) * 1e9;
    double granularity = 1;
    while (granularity < resolution) {
        granularity *= 10;
    }
    const auto fractionNanoseconds =
        static_cast<std::int64_t>(std::llround(fraction * 1e9 / granularity) * granularity);
    std::int64_t total = 0;
    // At 9223372036 whole seconds the product still fits, but a fraction above 854775807 ns
    // overflows the addition, so both steps are checked.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(whole), nanosecondsPerSecond, &total) ||
        __builtin_add_overflow(total, fractionNanoseconds, &total)) {
        return std::nullopt;
    }
    return total;
}

Date::TimePoint pointAt(std::int64_t count) {
    return Date::TimePoint(std::chrono::nanoseconds(count));
}

Date::TimePoint saturated(bool late) {
    return pointAt(late ? std::numeric_limits<std::int64_t>::max()
                        : std::numeric_limits<std::int64_t>::min());
}

} // namespace

Date Date::now() {
    return Date(time_point_cast<nanoseconds>(Clock::now()));
}

Date Date::fromSecondsSince1970(double seconds) {
    if (std::isnan(seconds)) {
        return Date();
    }
    // Infinities and values out of range come back absent, and their sign picks the end to clamp
    // to. NaN has no direction, hence the separate case above.
    const std::optional<Date> date = checkedFromSecondsSince1970(seconds);
    return date ? *date : Date(saturated(seconds > 0));
}

std::optional<Date> Date::checkedFromSecondsSince1970(double seconds) {
    const std::optional<std::int64_t> count = nanosecondsIn(seconds);
    if (!count) {
        return std::nullopt;
    }
    return Date(pointAt(*count));
}

Date Date::fromMillisecondsSince1970(std::int64_t ms) {
    std::int64_t count = 0;
    if (__builtin_mul_overflow(ms, std::int64_t{1'000'000}, &count)) {
        return Date(saturated(ms > 0));
    }
    return Date(pointAt(count));
}

std::optional<Date> Date::fromSystemTime(sys_time<milliseconds> time) {
    // Compared in milliseconds, ahead of the cast, because the cast multiplies by a million
    // without an overflow check. The limit is 9223372036854 either side of 1970.
    constexpr std::int64_t limit = nanoseconds::max().count() / 1'000'000;
    const std::int64_t count = time.time_since_epoch().count();
    if (count > limit || count < -limit) {
        return std::nullopt;
    }
    return Date(time_point_cast<nanoseconds>(time));
}

double Date::secondsSince1970() const {
    return static_cast<double>(timePoint_.time_since_epoch().count()) / 1e9;
}

std::int64_t Date::millisecondsSince1970() const {
    // Floor, where a plain duration_cast would round toward zero: one nanosecond before 1970 is
    // millisecond -1, not 0.
    return floor<milliseconds>(timePoint_.time_since_epoch()).count();
}

double Date::secondsSince(const Date& other) const {
    std::int64_t difference = 0;
    // Subtracting the integer counts keeps small differences that two large doubles would round
    // away; the coarser difference of doubles serves only spans that overflow 64 bits.
    if (__builtin_sub_overflow(timePoint_.time_since_epoch().count(),
                               other.timePoint_.time_since_epoch().count(), &difference)) {
        return secondsSince1970() - other.secondsSince1970();
    }
    return static_cast<double>(difference) / 1e9;
}

Date Date::addingSeconds(double seconds) const {
    if (std::isnan(seconds)) {
        return *this;
    }
    const std::optional<std::int64_t> interval = nanosecondsIn(seconds);
    std::int64_t count = 0;
    // The interval alone or the sum may be out of range. A sum can only overflow in the direction
    // of the interval, so the sign of `seconds` picks the end in both cases.
    if (!interval || __builtin_add_overflow(timePoint_.time_since_epoch().count(), *interval, &count)) {
        return Date(saturated(seconds > 0));
    }
    return Date(pointAt(count));
}

std::string Date::storeText() const {
    Fields f(timePoint_);
    // Text order matches time order because each field is zero-padded to a fixed width and the
    // years a Date can hold all have four digits.
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", static_cast<int>(f.day.year()),
                       static_cast<unsigned>(f.day.month()), static_cast<unsigned>(f.day.day()),
                       f.time.hours().count(), f.time.minutes().count(), f.time.seconds().count(),
                       f.time.subseconds().count());
}

std::string Date::iso8601Text() const {
    Fields f(timePoint_);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", static_cast<int>(f.day.year()),
                       static_cast<unsigned>(f.day.month()), static_cast<unsigned>(f.day.day()),
                       f.time.hours().count(), f.time.minutes().count(), f.time.seconds().count(),
                       f.time.subseconds().count());
}

std::optional<Date> Date::fromStoreText(std::string_view text) {
    // "yyyy-MM-dd HH:mm:ss" optionally followed by ".SSS".
    if (text.size() != 19 && text.size() != 23) {
        return std::nullopt;
    }
    if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    int year = readDigits(text, 0, 4), month = readDigits(text, 5, 2), day = readDigits(text, 8, 2);
    int hour = readDigits(text, 11, 2), minute = readDigits(text, 14, 2), second = readDigits(text, 17, 2);
    int millis = 0;
    if (text.size() == 23) {
        if (text[19] != '.') {
            return std::nullopt;
        }
        millis = readDigits(text, 20, 3);
    }
    // readDigits answers -1 for a non-digit, so a sign test on each field catches them all.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || millis < 0) {
        return std::nullopt;
    }
    year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                        std::chrono::day(static_cast<unsigned>(day))};
    // ok() knows month lengths and leap years: 2024-02-29 passes and 2023-02-29 does not. A leap
    // second, written as 60, is refused.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    // A valid calendar date can still be out of range: the year 9999 gets this far and yields
    // nullopt here.
    return fromSystemTime(sys_days(date) + hours(hour) + minutes(minute) + seconds(second) +
                          milliseconds(millis));
}

} // namespace platform
