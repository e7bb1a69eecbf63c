/*
 * Converts between Date and text through one ICU formatter per object, made either from a pattern
 * and a locale or from two styles. In both directions the instant passes through UDate, a double
 * that counts milliseconds since 1970. The pattern constructor also sets a flag that makes date()
 * write its result again and compare it with the input. Formatting and parsing take the same
 * mutex, because ICU's formatter changes its own calendar in both.
 */
#include "Platform/Text/DateFormatter.h"

#include <chrono>
#include <cmath>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>

#include "Platform/Text/Internal/IcuString.h"

namespace platform {

namespace {

icu::DateFormat::EStyle icuStyle(DateFormatter::Style style) {
    switch (style) {
    case DateFormatter::Style::none:
        return icu::DateFormat::kNone;
    case DateFormatter::Style::shortStyle:
        return icu::DateFormat::kShort;
    case DateFormatter::Style::mediumStyle:
        return icu::DateFormat::kMedium;
    case DateFormatter::Style::longStyle:
        return icu::DateFormat::kLong;
    case DateFormatter::Style::fullStyle:
        break;
    }
    return icu::DateFormat::kFull;
}

UDate icuDate(const Date& date) {
    using namespace std::chrono;
    // The division is done in double, so parts of a millisecond survive: 1,500,000 ns gives 1.5.
    return duration<double, std::milli>(date.timePoint().time_since_epoch()).count();
}

// Date counts nanoseconds in 64 bits: about the years 1678 to 2261.
bool representable(UDate value) {
    using namespace std::chrono;
    // The limit is about 9.22e12 ms. Staying strictly inside it keeps the cast to 64-bit
    // nanoseconds in dateOf from overflowing, so this test has to come first.
    constexpr double limit =
        static_cast<double>(duration_cast<milliseconds>(Date::TimePoint::duration::max()).count());
    return std::isfinite(value) && value > -limit && value < limit;
}

Date dateOf(UDate milliseconds) {
    using namespace std::chrono;
    return Date(Date::TimePoint(duration_cast<nanoseconds>(duration<double, std::milli>(milliseconds))));
}

} // namespace

struct DateFormatter::Implementation {
    std::unique_ptr<icu::DateFormat> format;
    // Text is read only when the instant it names is written the same way again.
    bool readsBackStrictly = false;
};

DateFormatter::DateFormatter(std::string_view pattern, std::string_view locale)
    : implementation_(std::make_unique<Implementation>()) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(std::string(locale).c_str());
    auto format =
        std::make_unique<icu::SimpleDateFormat>(icu_support::toUnicodeString(pattern), icuLocale, status);
    icu_support::throwIfFailed(status, "date format");
    // Turns off the formatter's own parsing leniency; the calendar adopted below brings its own
    // setting.
    format->setLenient(false);
    // A wall time the clocks skip (a day whose midnight does not exist) reads as the
    // first instant after it, a repeated one as its first occurrence. Strictness comes
    // from reading back only what the formatter writes itself.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icuLocale, status));
    icu_support::throwIfFailed(status, "calendar");
    // ICU honours the next-valid option for skipped times only in a lenient calendar.
    calendar->setLenient(true);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    format->adoptCalendar(calendar.release());
    implementation_->format = std::move(format);
    implementation_->readsBackStrictly = true;
}

DateFormatter::DateFormatter(Style dateStyle, Style timeStyle)
    : implementation_(std::make_unique<Implementation>()) {
    implementation_->format.reset(
        icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle)));
    // This factory takes no status and reports failure only as null, so an error code is supplied
    // here.
    if (!implementation_->format) {
        icu_support::throwIfFailed(U_MISSING_RESOURCE_ERROR, "date format");
    }
}

// Defined where Implementation is complete, which unique_ptr needs to delete it.
DateFormatter::~DateFormatter() = default;

std::string DateFormatter::string(const Date& date) const {
    icu::UnicodeString text;
    std::lock_guard lock(mutex_);
    implementation_->format->format(icuDate(date), text);
    return icu_support::toUtf8(text);
}

std::optional<Date> DateFormatter::date(std::string_view text) const {
    icu::UnicodeString unicodeText = icu_support::toUnicodeString(text);
    icu::ParsePosition position(0);
    std::lock_guard lock(mutex_);
    icu::DateFormat& format = *implementation_->format;
    UDate parsed = format.parse(unicodeText, position);
    // Parsing stops at the first character it can't use, so trailing text shows as an index short
    // of the length, with no error index set.
    if (position.getErrorIndex() >= 0 || position.getIndex() != unicodeText.length() ||
        !representable(parsed)) {
        return std::nullopt;
    }
    // With "yyyy-MM-dd", the lenient calendar takes "2024-02-30" as 1 March; that is written
    // "2024-03-01", differs from the input and is refused.
    if (implementation_->readsBackStrictly) {
        icu::UnicodeString written;
        format.format(parsed, written);
        if (written != unicodeText) {
            return std::nullopt;
        }
    }
    return dateOf(parsed);
}

} // namespace platform
