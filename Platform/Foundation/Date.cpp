#include "Platform/Foundation/Date.h"

#include <cmath>
#include <cstdio>

#include <fmt/format.h>

namespace platform {
namespace {

using namespace std::chrono;

// Digits at text[pos, pos+count) as a number; -1 when any is not a digit.
int readDigits(std::string_view text, std::size_t pos, std::size_t count) {
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

struct Fields {
    year_month_day day;
    hh_mm_ss<milliseconds> time;
    explicit Fields(Date::TimePoint point)
        : day(floor<days>(point)), time(floor<milliseconds>(point) - floor<days>(point)) {}
};

} // namespace

Date Date::now() {
    return Date(time_point_cast<nanoseconds>(Clock::now()));
}

Date Date::fromSecondsSince1970(double seconds) {
    return Date(TimePoint(nanoseconds(static_cast<std::int64_t>(std::llround(seconds * 1e9)))));
}

Date Date::fromMillisecondsSince1970(std::int64_t ms) {
    return Date(TimePoint(milliseconds(ms)));
}

std::optional<Date> Date::fromSystemTime(sys_time<milliseconds> time) {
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
    return floor<milliseconds>(timePoint_.time_since_epoch()).count();
}

double Date::secondsSince(const Date& other) const {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(timePoint_.time_since_epoch().count(),
                               other.timePoint_.time_since_epoch().count(), &difference)) {
        return secondsSince1970() - other.secondsSince1970();
    }
    return static_cast<double>(difference) / 1e9;
}

Date Date::addingSeconds(double seconds) const {
    return Date(timePoint_ + nanoseconds(static_cast<std::int64_t>(std::llround(seconds * 1e9))));
}

std::string Date::storeText() const {
    Fields f(timePoint_);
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
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || millis < 0) {
        return std::nullopt;
    }
    year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                        std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return fromSystemTime(sys_days(date) + hours(hour) + minutes(minute) + seconds(second) +
                          milliseconds(millis));
}

} // namespace platform
