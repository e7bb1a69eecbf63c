/*
 * Converts between UTF-8 and ICU's UTF-16 strings, and turns ICU's length limit and error codes
 * into exceptions.
 */
#include "Platform/Text/Internal/IcuString.h"

#include <limits>

#include <fmt/core.h>
#include <unicode/stringpiece.h>

#include "Platform/Foundation/Error.h"

namespace platform::icu_support {

void requireIcuLength(std::string_view utf8) {
    if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw Error("Text is too long for Unicode processing");
    }
}

icu::UnicodeString toUnicodeString(std::string_view utf8) {
    // Must come before the cast below, which would turn a size of 2147483648 bytes into a negative
    // length.
    requireIcuLength(utf8);
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string wellFormedUtf8(std::string_view utf8) {
    return toUtf8(toUnicodeString(utf8));
}

void throwIfFailed(UErrorCode status, std::string_view operation) {
    // U_FAILURE holds only for codes above U_ZERO_ERROR, so ICU's warnings, which are negative,
    // pass as success.
    if (U_FAILURE(status)) {
        throw Error(fmt::format("Unicode {} failed: {}", operation, u_errorName(status)));
    }
}

} // namespace platform::icu_support
