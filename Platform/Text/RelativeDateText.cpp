/*
 * Turns the gap between two dates into words: it picks the largest unit whose length the gap
 * reaches and hands the signed count to ICU's relative formatter, where a negative count is the
 * past.
 */
#include "Platform/Text/RelativeDateText.h"

#include <cmath>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include "Platform/Text/Internal/IcuString.h"

namespace platform {

std::string relativeDateText(const Date& date, const Date& now) {
    struct Unit {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // Must run from largest to smallest, since the loop takes the first unit that fits. Months
    // count as 30 days and years as 365.
    static constexpr Unit units[] = {
        {365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH},
        {7.0 * 86400, UDAT_REL_UNIT_WEEK},   {86400, UDAT_REL_UNIT_DAY},
        {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE},
    };
    const double offset = date.secondsSince(now);
    double amount = std::trunc(offset);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Unit& candidate : units) {
        if (std::fabs(offset) >= candidate.seconds) {
            // Rounds toward zero: -5400 seconds is -1 hour. A gap under 60 seconds stays in whole
            // seconds.
            amount = std::trunc(offset / candidate.seconds);
            unit = candidate.unit;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale::getDefault(), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    icu_support::throwIfFailed(status, "relative date formatter");
    icu::UnicodeString text;
    formatter.format(amount, unit, text, status);
    icu_support::throwIfFailed(status, "relative date format");
    return icu_support::toUtf8(text);
}

} // namespace platform
