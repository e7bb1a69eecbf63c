#include "Platform/Text/DateSkeleton.h"

#include <chrono>
#include <map>
#include <memory>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "Platform/Text/Internal/IcuString.h"

namespace platform {
namespace {

// Building a pattern generator reads a good part of the locale's data; lists format a heading per day,
// so each thread keeps the formatters it made (an ICU formatter must not be shared between threads).
constexpr std::size_t skeletonFormatterCacheLimit = 32;

std::unique_ptr<icu::SimpleDateFormat> makeSkeletonFormatter(const icu::Locale& locale,
                                                             std::string_view skeleton,
                                                             const std::string& zoneIdentifier) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    icu_support::throwIfFailed(status, "date pattern");
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu_support::toUnicodeString(skeleton), status);
    icu_support::throwIfFailed(status, "date pattern");
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    icu_support::throwIfFailed(status, "date format");
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu_support::toUnicodeString(zoneIdentifier)));
    return format;
}

icu::SimpleDateFormat& skeletonFormatter(std::string_view skeleton, const Calendar& calendar) {
    thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    const icu::Locale& locale = icu::Locale::getDefault();
    const std::string zone = calendar.timeZoneIdentifier();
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

} // namespace

std::string formattedDate(const Date& date, std::string_view skeleton, const Calendar& calendar) {
    const auto milliseconds =
        std::chrono::floor<std::chrono::milliseconds>(date.timePoint().time_since_epoch()).count();
    icu::UnicodeString text;
    skeletonFormatter(skeleton, calendar).format(static_cast<UDate>(milliseconds), text);
    return icu_support::toUtf8(text);
}

} // namespace platform
