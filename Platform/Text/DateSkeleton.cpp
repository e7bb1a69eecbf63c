#include "Platform/Text/DateSkeleton.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "Platform/Text/Internal/IcuString.h"

namespace platform {
namespace {

// Building a pattern generator reads a good part of the locale's data, and lists format a heading per
// day: the process keeps one generator per locale, whichever thread made it, and asks it under a lock (a
// generator must not be used by two threads at once), and each thread keeps the formatters it made (nor
// may a formatter).
constexpr std::size_t skeletonFormatterCacheLimit = 32;
constexpr std::size_t patternGeneratorCacheLimit = 4;

// The locale's best pattern for `skeleton`. A thread asking while another makes the locale's generator
// waits for it rather than making a second.
icu::UnicodeString bestPattern(const icu::Locale& locale, std::string_view skeleton) {
    // Never destroyed: a thread may still format while the process exits.
    static std::mutex& mutex = *new std::mutex;
    static auto& generators = *new std::map<std::string, std::unique_ptr<icu::DateTimePatternGenerator>>;
    const std::lock_guard lock(mutex);
    std::string key = locale.getName();
    auto found = generators.find(key);
    if (found == generators.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        icu_support::throwIfFailed(status, "date pattern");
        if (generators.size() >= patternGeneratorCacheLimit) {
            generators.clear();
        }
        found = generators.emplace(std::move(key), std::move(generator)).first;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString pattern =
        found->second->getBestPattern(icu_support::toUnicodeString(skeleton), status);
    icu_support::throwIfFailed(status, "date pattern");
    return pattern;
}

std::unique_ptr<icu::SimpleDateFormat> makeSkeletonFormatter(const icu::Locale& locale,
                                                             std::string_view skeleton,
                                                             const std::string& zoneIdentifier) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(bestPattern(locale, skeleton), locale, status);
    icu_support::throwIfFailed(status, "date format");
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu_support::toUnicodeString(zoneIdentifier)));
    return format;
}

icu::SimpleDateFormat& skeletonFormatter(std::string_view skeleton, const icu::Locale& locale,
                                         const std::string& zone) {
    thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    std::string key = std::string(locale.getName()) + '\n' + std::string(skeleton) + '\n' + zone;
    auto found = formatters.find(key);
    if (found == formatters.end()) {
        if (formatters.size() >= skeletonFormatterCacheLimit) {
            formatters.clear();
        }
        found = formatters.emplace(std::move(key), makeSkeletonFormatter(locale, skeleton, zone)).first;
    }
    return *found->second;
}

std::string formatSkeletonMoment(UDate moment, std::string_view skeleton, const icu::Locale& locale,
                                 const std::string& zone) {
    icu::UnicodeString text;
    skeletonFormatter(skeleton, locale, zone).format(moment, text);
    return icu_support::toUtf8(text);
}

UDate skeletonMoment(const Date& date) {
    return static_cast<UDate>(
        std::chrono::floor<std::chrono::milliseconds>(date.timePoint().time_since_epoch()).count());
}

} // namespace

std::string formattedDate(const Date& date, std::string_view skeleton, const Calendar& calendar) {
    return formatSkeletonMoment(skeletonMoment(date), skeleton, icu::Locale::getDefault(),
                                calendar.timeZoneIdentifier());
}

std::string formattedDate(const Date& date, std::string_view skeleton, const Calendar& calendar,
                          std::string_view localeIdentifier) {
    const icu::Locale locale(std::string(localeIdentifier).c_str());
    return formatSkeletonMoment(skeletonMoment(date), skeleton, locale, calendar.timeZoneIdentifier());
}

std::string formattedCalendarDay(int year, int month, int day, std::string_view skeleton) {
    // Noon UTC of that day, formatted in UTC, so no zone moves it to a neighbouring day. ICU's
    // calendar counts the days before 1582 in the Julian calendar; setting the fields and formatting
    // them back in the same calendar keeps the day as given.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> days(
        icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), icu::Locale::getDefault(), status));
    icu_support::throwIfFailed(status, "calendar");
    days->clear();
    days->set(year, month - 1, day, 12, 0, 0);
    const UDate moment = days->getTime(status);
    icu_support::throwIfFailed(status, "calendar");
    return formatSkeletonMoment(moment, skeleton, icu::Locale::getDefault(), "GMT");
}

} // namespace platform
