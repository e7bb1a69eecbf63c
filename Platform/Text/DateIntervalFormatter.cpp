/*
 * Writes the span between two dates through one ICU interval formatter, which is made at
 * construction and called under a mutex. The constructors settle the locale and time zone;
 * string() then turns both dates into UDate milliseconds, lets ICU lay them out and checks its
 * status before converting the text to UTF-8.
 */
#include "Platform/Text/DateIntervalFormatter.h"

#include <chrono>

#include <unicode/dtintrv.h>
#include <unicode/dtitvfmt.h>
#include <unicode/fieldpos.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Platform/Text/Internal/IcuString.h"

namespace platform {
namespace {

UDate intervalMilliseconds(const Date& date) {
    using namespace std::chrono;
    return duration<double, std::milli>(date.timePoint().time_since_epoch()).count();
}

std::unique_ptr<icu::DateIntervalFormat> hourAndMinuteIntervals(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    // In a skeleton "j" asks for the locale's preferred hour cycle, so en_US gets 12 hours with
    // AM/PM and de_DE gets 24.
    std::unique_ptr<icu::DateIntervalFormat> format(
        icu::DateIntervalFormat::createInstance(icu::UnicodeString(u"jm"), locale, status));
    icu_support::throwIfFailed(status, "date interval format");
    return format;
}

} // namespace

struct DateIntervalFormatter::Implementation {
    std::unique_ptr<icu::DateIntervalFormat> format;
};

DateIntervalFormatter::DateIntervalFormatter() : implementation_(std::make_unique<Implementation>()) {
    // The default locale is read once, here; a later change does not reach this formatter.
    implementation_->format = hourAndMinuteIntervals(icu::Locale::getDefault());
}

DateIntervalFormatter::DateIntervalFormatter(std::string_view locale,
                                             std::optional<std::string_view> timeZone)
    : implementation_(std::make_unique<Implementation>()) {
    implementation_->format = hourAndMinuteIntervals(icu::Locale(std::string(locale).c_str()));
    // Without a zone the formatter keeps ICU's default one. An identifier ICU does not know yields
    // a zone with GMT's rules rather than null, and the formatter takes ownership of it.
    if (timeZone) {
        implementation_->format->adoptTimeZone(
            icu::TimeZone::createTimeZone(icu_support::toUnicodeString(*timeZone)));
    }
}

DateIntervalFormatter::~DateIntervalFormatter() = default;

std::string DateIntervalFormatter::string(const Date& start, const Date& end) const {
    icu::DateInterval interval(intervalMilliseconds(start), intervalMilliseconds(end));
    icu::UnicodeString text;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    UErrorCode status = U_ZERO_ERROR;
    std::lock_guard lock(mutex_);
    implementation_->format->format(&interval, text, position, status);
    icu_support::throwIfFailed(status, "date interval format");
    return icu_support::toUtf8(text);
}

} // namespace platform
