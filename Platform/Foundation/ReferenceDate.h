#pragma once

#include <optional>

#include "Platform/Foundation/Date.h"

namespace platform {

// Seconds since 2001-01-01T00:00:00Z, the reference date of the stored forms that keep a point in time
// as a plain number.
double secondsSinceReferenceDate(const Date& date);
// The moment that many seconds after the reference date; absent outside the years a Date can hold,
// and for NaN.
std::optional<Date> dateFromSecondsSinceReferenceDate(double seconds);

} // namespace platform
