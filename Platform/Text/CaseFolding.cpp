/*
 * Converts both UTF-8 texts to ICU strings and lets ICU compare their folded forms, where a result
 * of 0 means equal.
 */
#include "Platform/Text/CaseFolding.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/Text/Internal/IcuString.h"

namespace platform {

bool equalIgnoringCase(std::string_view first, std::string_view second) {
    const icu::UnicodeString left = icu_support::toUnicodeString(first);
    return left.caseCompare(icu_support::toUnicodeString(second), U_FOLD_CASE_DEFAULT) == 0;
}

} // namespace platform
