/*
 * Reads and replaces ICU's process-wide default locale, with no copy of it kept here.
 */
#include "Platform/Text/UserLocale.h"

#include <unicode/locid.h>

#include "Platform/Text/Internal/IcuString.h"

namespace platform {

std::string userLocaleIdentifier() {
    return icu::Locale::getDefault().getName();
}

void setUserLocale(std::string_view identifier) {
    UErrorCode status = U_ZERO_ERROR;
    // The copy supplies the terminating null that a string_view may lack.
    icu::Locale::setDefault(icu::Locale(std::string(identifier).c_str()), status);
    icu_support::throwIfFailed(status, "locale");
}

} // namespace platform
