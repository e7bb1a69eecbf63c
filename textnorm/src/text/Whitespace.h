#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace textnorm {

// White space here is the Unicode White_Space set (tabs, line breaks, U+00A0, U+3000, ...);
// "spaces" are U+0020 only. Trimming is platform::trimmingWhitespace.

// The pieces between runs of white space, without empty pieces.
std::vector<std::string_view> splitAtWhitespace(std::string_view text);

// Every run of U+0020 replaced by one U+0020; other white space is left alone.
std::string collapseSpaces(std::string_view text);

} // namespace textnorm
