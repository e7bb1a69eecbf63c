#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The number of runs of characters without the Unicode White_Space property in UTF-8 text: the words a
// text counts when words are whatever whitespace separates. Ill-formed bytes count as non-space.
std::size_t nonWhitespaceRunCount(std::string_view utf8);

} // namespace platform
