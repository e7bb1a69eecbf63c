#include "Platform/Text/CaseMapping.h"

#include <unicode/locid.h>

#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Internal/BreakIterators.h"
#include "Platform/Text/Internal/IcuString.h"

namespace platform {

std::string lowercased(std::string_view utf8) {
    icu::UnicodeString text = icu_support::toUnicodeString(utf8);
    return icu_support::toUtf8(text.toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view utf8) {
    icu::UnicodeString text = icu_support::toUnicodeString(utf8);
    return icu_support::toUtf8(text.toUpper(icu::Locale::getRoot()));
}

std::string capitalized(std::string_view utf8) {
    icu::UnicodeString text = icu_support::toUnicodeString(utf8);
    // toTitle only borrows the iterator (it resets its text), so the cached one serves.
    return icu_support::toUtf8(text.toTitle(&icu_support::threadWordBreakIterator(), icu::Locale::getRoot()));
}

std::string uppercasedFirstCharacter(std::string_view utf8) {
    const std::string_view first = firstGrapheme(utf8);
    return uppercased(first) + icu_support::wellFormedUtf8(utf8.substr(first.size()));
}

std::string titlecasedFirstCharacter(std::string_view utf8) {
    const std::string_view first = firstGrapheme(utf8);
    icu::UnicodeString text = icu_support::toUnicodeString(first);
    // The cluster is one word whose very first code point takes the title form, whatever it is.
    text.toTitle(nullptr, icu::Locale::getRoot(),
                 U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_LOWERCASE | U_TITLECASE_NO_BREAK_ADJUSTMENT);
    return icu_support::toUtf8(text) + icu_support::wellFormedUtf8(utf8.substr(first.size()));
}

} // namespace platform
