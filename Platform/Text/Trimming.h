#pragma once

#include <string_view>

namespace platform {

// `text` without the Unicode White_Space (spaces, tabs, line breaks, U+00A0, U+3000...) at
// either end. The bytes in between are returned as they are; an ill-formed sequence is no
// white space, so trimming stops at it.
std::string_view trimmingWhitespace(std::string_view text);
// `text` without the spaces (general category Zs: U+0020, U+00A0, U+3000...) and tabs at either end;
// line breaks stay.
std::string_view trimmingSpacesAndTabs(std::string_view text);

} // namespace platform
