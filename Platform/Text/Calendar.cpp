#include "Platform/Text/Calendar.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "Platform/Text/Internal/IcuString.h"

namespace platform {

struct Calendar::Zone {
    std::unique_ptr<icu::TimeZone> timeZone;
    // Tells this zone's calendars from those of zones made before it at the same address.
    std::uint64_t serial = nextSerial();

    static std::uint64_t nextSerial() {
        static std::atomic<std::uint64_t> last{0};
        return ++last;
    }
};

namespace {

using Milliseconds = std::chrono::duration<std::int64_t, std::milli>;

// ICU counts whole milliseconds; the nanoseconds below them ride along unchanged.
struct SplitDate {
    UDate milliseconds;
    std::chrono::nanoseconds remainder;
};

SplitDate splitDate(const Date& date) {
    const std::chrono::nanoseconds sinceEpoch = date.timePoint().time_since_epoch();
    const auto whole = std::chrono::floor<Milliseconds>(sinceEpoch);
    return {static_cast<UDate>(whole.count()), sinceEpoch - whole};
}

Date dateFromMilliseconds(UDate milliseconds, std::chrono::nanoseconds remainder = {}) {
    const auto whole = Milliseconds(static_cast<std::int64_t>(milliseconds));
    return Date(Date::TimePoint(std::chrono::duration_cast<std::chrono::nanoseconds>(whole) + remainder));
}

// As many zones as a thread keeps calendars for; more are rare (a zone per calendar event at most).
constexpr std::size_t calendarCacheLimit = 8;

// Making an ICU calendar reads the locale's week data and costs as much as a few dozen questions, and a
// list of days asks hundreds; an ICU calendar must not be shared between threads, so each thread keeps
// one per zone and sets it to each question's time, which clears every field the last question set.
icu::GregorianCalendar& gregorianCalendar(const icu::TimeZone& zone, std::uint64_t serial, UDate time) {
    thread_local std::vector<std::pair<std::uint64_t, std::unique_ptr<icu::GregorianCalendar>>> calendars;
    auto found = std::find_if(calendars.begin(), calendars.end(),
                              [serial](const auto& entry) { return entry.first == serial; });
    if (found == calendars.end()) {
        UErrorCode status = U_ZERO_ERROR;
        auto calendar = std::make_unique<icu::GregorianCalendar>(zone, status);
        icu_support::throwIfFailed(status, "calendar");
        // A local time the clocks skip resolves to the first moment after the gap.
        calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        if (calendars.size() >= calendarCacheLimit) {
            calendars.clear();
        }
        calendars.emplace_back(serial, std::move(calendar));
        found = calendars.end() - 1;
    }
    icu::GregorianCalendar& calendar = *found->second;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(time, status);
    icu_support::throwIfFailed(status, "calendar");
    return calendar;
}

} // namespace

Calendar Calendar::current() {
    auto zone = std::make_shared<Zone>();
    zone->timeZone.reset(icu::TimeZone::detectHostTimeZone());
    if (!zone->timeZone) {
        zone->timeZone.reset(icu::TimeZone::getGMT()->clone());
    }
    return Calendar(std::move(zone));
}

std::optional<Calendar> Calendar::inTimeZone(std::string_view identifier) {
    auto zone = std::make_shared<Zone>();
    zone->timeZone.reset(icu::TimeZone::createTimeZone(icu_support::toUnicodeString(identifier)));
    icu::UnicodeString found;
    if (!zone->timeZone || zone->timeZone->getID(found) == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) {
        return std::nullopt;
    }
    return Calendar(std::move(zone));
}

std::string Calendar::timeZoneIdentifier() const {
    icu::UnicodeString identifier;
    zone_->timeZone->getID(identifier);
    return icu_support::toUtf8(identifier);
}

Date Calendar::startOfDay(const Date& date) const {
    icu::GregorianCalendar& calendar =
        gregorianCalendar(*zone_->timeZone, zone_->serial, splitDate(date).milliseconds);
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    UErrorCode status = U_ZERO_ERROR;
    const UDate start = calendar.getTime(status);
    icu_support::throwIfFailed(status, "calendar");
    return dateFromMilliseconds(start);
}

Date Calendar::addingDays(int days, const Date& date) const {
    const SplitDate split = splitDate(date);
    icu::GregorianCalendar& calendar = gregorianCalendar(*zone_->timeZone, zone_->serial, split.milliseconds);
    UErrorCode status = U_ZERO_ERROR;
    calendar.add(UCAL_DATE, days, status);
    const UDate moved = calendar.getTime(status);
    icu_support::throwIfFailed(status, "calendar");
    return dateFromMilliseconds(moved, split.remainder);
}

std::optional<int> Calendar::daysBetween(const Date& from, const Date& to) const {
    // The local days' Julian day numbers: whole days whatever the length of the days between, and no
    // trouble with a day whose midnight the clocks skip.
    UErrorCode status = U_ZERO_ERROR;
    const int fromDay = gregorianCalendar(*zone_->timeZone, zone_->serial, splitDate(from).milliseconds)
                            .get(UCAL_JULIAN_DAY, status);
    const int toDay = gregorianCalendar(*zone_->timeZone, zone_->serial, splitDate(to).milliseconds)
                          .get(UCAL_JULIAN_DAY, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return toDay - fromDay;
}

int Calendar::year(const Date& date) const {
    UErrorCode status = U_ZERO_ERROR;
    const int year = gregorianCalendar(*zone_->timeZone, zone_->serial, splitDate(date).milliseconds)
                         .get(UCAL_EXTENDED_YEAR, status);
    icu_support::throwIfFailed(status, "calendar");
    return year;
}

Date Calendar::atTime(const Date& date, int hour, int minute) const {
    icu::GregorianCalendar& calendar =
        gregorianCalendar(*zone_->timeZone, zone_->serial, splitDate(date).milliseconds);
    calendar.set(UCAL_HOUR_OF_DAY, hour);
    calendar.set(UCAL_MINUTE, minute);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    UErrorCode status = U_ZERO_ERROR;
    const UDate moment = calendar.getTime(status);
    icu_support::throwIfFailed(status, "calendar");
    return dateFromMilliseconds(moment);
}

Date Calendar::startOfHour(const Date& date) const {
    // From the zone's offset at that instant rather than by setting fields, which in an hour shown
    // twice would resolve to its first occurrence.
    const UDate milliseconds = splitDate(date).milliseconds;
    std::int32_t rawOffset = 0;
    std::int32_t dstOffset = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone_->timeZone->getOffset(milliseconds, false, rawOffset, dstOffset, status);
    icu_support::throwIfFailed(status, "calendar");
    constexpr std::int64_t hour = 3'600'000;
    const auto local = static_cast<std::int64_t>(milliseconds) + rawOffset + dstOffset;
    const std::int64_t intoHour = ((local % hour) + hour) % hour;
    return dateFromMilliseconds(milliseconds - static_cast<UDate>(intoHour));
}

} // namespace platform
