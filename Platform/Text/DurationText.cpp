/*
 * Turns each amount into an ICU measure and has a MeasureFormat for the default locale join them
 * into one text. A single status runs through the ICU calls and is checked after each step, so a
 * failure is reported where it arises.
 */
#include "Platform/Text/DurationText.h"

#include <memory>

#include <unicode/fieldpos.h>
#include <unicode/locid.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include "Platform/Text/Internal/IcuString.h"

namespace platform {
namespace {

icu::MeasureUnit* createDurationUnit(DurationUnit unit, UErrorCode& status) {
    switch (unit) {
    case DurationUnit::hour:
        return icu::MeasureUnit::createHour(status);
    case DurationUnit::minute:
        return icu::MeasureUnit::createMinute(status);
    case DurationUnit::second:
        // Seconds leave the switch for the final return, which gives every path a value.
        break;
    }
    return icu::MeasureUnit::createSecond(status);
}

} // namespace

std::string shortDurationText(const std::vector<DurationAmount>& amounts) {
    if (amounts.empty()) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    std::vector<icu::Measure> measures;
    measures.reserve(amounts.size());
    for (const DurationAmount& amount : amounts) {
        icu::MeasureUnit* unit = createDurationUnit(amount.unit, status);
        icu_support::throwIfFailed(status, "duration format");
        // The measure adopts the unit, so the raw pointer must not be deleted here.
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(amount.value)), unit, status);
        icu_support::throwIfFailed(status, "duration format");
    }
    const icu::MeasureFormat format(icu::Locale::getDefault(), UMEASFMT_WIDTH_SHORT, status);
    icu_support::throwIfFailed(status, "duration format");
    icu::UnicodeString text;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    // ICU reads the measures as one contiguous array and keeps their order; it does not sort by
    // unit size.
    format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position, status);
    icu_support::throwIfFailed(status, "duration format");
    return icu_support::toUtf8(text);
}

} // namespace platform
