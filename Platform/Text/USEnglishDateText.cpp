/*
 * Writes a moment as a long US English date with a short time, using ICU only for the time zone's
 * offset and the standard calendar types for the rest. The text is in US English whatever the
 * locale is, so callers check the locale first.
 */
#include "Platform/Text/USEnglishDateText.h"

#include <array>
#include <chrono>
#include <cmath>
#include <memory>

#include <fmt/format.h>
#include <unicode/timezone.h>

#include "Platform/Text/UserLocale.h"

namespace platform {

namespace {

// Indexed by month number minus one.
constexpr std::array<const char*, 12> monthNames{"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};

} // namespace

bool userLocaleIsUSEnglish() {
    const std::string locale = userLocaleIdentifier();
    return locale == "en" || locale == "en_US" || locale == "en_US_POSIX";
}

std::string usEnglishDateAndTimeText(const Date& date) {
    using namespace std::chrono;
    // Milliseconds as DateFormatter hands them to ICU, fraction included.
    const double utcMs = duration<double, std::milli>(date.timePoint().time_since_epoch()).count();
    // createDefault hands over a new object that the caller must delete.
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t rawOffsetMs = 0;
    std::int32_t dstOffsetMs = 0;
    // `false` says that the time passed in is UTC, not local. The standard offset and the daylight
    // saving offset come back separately, and local time needs their sum.
    zone->getOffset(utcMs, false, rawOffsetMs, dstOffsetMs, status);
    // Without a usable offset the text is written in UTC.
    if (U_FAILURE(status)) {
        rawOffsetMs = 0;
        dstOffsetMs = 0;
    }
    // The local minute the moment lies in, rounded down as ICU's calendar does before 1970 too.
    const minutes local{
        static_cast<std::int64_t>(std::floor((utcMs + rawOffsetMs + dstOffsetMs) / 60'000.0))};
    // floor, not a truncating cast, keeps the time of day non-negative before 1970: local minute
    // -1 falls on December 31, 1969 with 1439 minutes left, which is 11:59 PM.
    const sys_days day = floor<days>(sys_time<minutes>(local));
    const year_month_day calendarDay(day);
    const hh_mm_ss<minutes> time(sys_time<minutes>(local) - day);
    // Between 0 and 23: 22 is written as 10 PM, 0 as 12 AM.
    const auto hour = static_cast<int>(time.hours().count());
    // Twelve-hour clock: midnight is 12 AM and noon 12 PM.
    return fmt::format("{} {}, {} at {}:{:02}\u202F{}",
                       monthNames.at(static_cast<unsigned>(calendarDay.month()) - 1),
                       static_cast<unsigned>(calendarDay.day()), static_cast<int>(calendarDay.year()),
                       hour % 12 == 0 ? 12 : hour % 12, time.minutes().count(), hour < 12 ? "AM" : "PM");
}

} // namespace platform
