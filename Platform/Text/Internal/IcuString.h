#pragma once

// Private to Platform/Text: the only header here that exposes ICU types. Public
// headers take and return UTF-8 std::string so that callers never see ICU.

#include <string>
#include <string_view>

#include <unicode/unistr.h>
#include <unicode/utypes.h>

namespace platform::icu_support {

// ICU indexes text with 32-bit integers; longer text is refused with a platform::Error
// rather than processed wrongly.
void requireIcuLength(std::string_view utf8);

// Ill-formed UTF-8 sequences become U+FFFD, as everywhere in Platform/Text.
icu::UnicodeString toUnicodeString(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);
// The text with each ill-formed sequence replaced by U+FFFD.
std::string wellFormedUtf8(std::string_view utf8);

// ICU fails only when its data is missing or memory runs out; both are fatal for
// the operation, so they surface as a platform::Error naming the operation.
void throwIfFailed(UErrorCode status, std::string_view operation);

} // namespace platform::icu_support
