#pragma once

#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A point in time, independent of any calendar or time zone.
class Date {
public:
    using Clock = std::chrono::system_clock;
    using TimePoint = std::chrono::time_point<Clock, std::chrono::nanoseconds>;

    Date() = default;
    explicit Date(TimePoint timePoint) : timePoint_(timePoint) {}

    static Date now();
    // The moment `seconds` after 1970, to the precision the number carries: every time with whole
    // milliseconds keeps them. Outside the years a Date can hold (about 1678 to 2262) it is the first or
    // last moment it can hold; NaN is 1970.
    static Date fromSecondsSince1970(double seconds);
    // The same moment; absent outside the years a Date can hold, and for NaN.
    static std::optional<Date> checkedFromSecondsSince1970(double seconds);
    // Outside the years a Date can hold, the first or last moment it can hold.
    static Date fromMillisecondsSince1970(std::int64_t milliseconds);
    // The same moment; absent outside the years a Date can hold (about 1678 to 2261), where
    // nanoseconds since 1970 no longer fit in 64 bits.
    static std::optional<Date> fromSystemTime(std::chrono::sys_time<std::chrono::milliseconds> time);

    TimePoint timePoint() const { return timePoint_; }
    double secondsSince1970() const;
    // Whole milliseconds since 1970, rounded toward negative infinity.
    std::int64_t millisecondsSince1970() const;
    // Seconds from `other` to this date (positive when this date is later), also between dates
    // further apart than 292 years.
    double secondsSince(const Date& other) const;
    // Saturates at the first and last moment a Date can hold; NaN adds nothing.
    Date addingSeconds(double seconds) const;

    // The store's text form "yyyy-MM-dd HH:mm:ss.SSS" in UTC; text order is time order.
    std::string storeText() const;
    // Reads the store's text form; also accepts it without milliseconds. Anything else yields nullopt.
    static std::optional<Date> fromStoreText(std::string_view text);

    // ISO 8601 in UTC with milliseconds ("2026-12-16T21:27:43.250Z").
    std::string iso8601Text() const;

    friend auto operator<=>(const Date&, const Date&) = default;

private:
    TimePoint timePoint_{};
};

} // namespace platform
