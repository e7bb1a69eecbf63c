/*
 * Converts between Date and plain seconds counted from 2001 by shifting through the 1970 epoch.
 */
#include "Platform/Foundation/ReferenceDate.h"

namespace platform {
namespace {

// 31 years with 8 leap days: 11323 days of 86400 seconds.
constexpr double referenceDateSecondsSince1970 = 978'307'200.0;

} // namespace

double secondsSinceReferenceDate(const Date& date) {
    return date.secondsSince(Date::fromSecondsSince1970(referenceDateSecondsSince1970));
}

std::optional<Date> dateFromSecondsSinceReferenceDate(double seconds) {
    return Date::checkedFromSecondsSince1970(seconds + referenceDateSecondsSince1970);
}

} // namespace platform
