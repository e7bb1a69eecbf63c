#pragma once

#include <cstddef>
#include <string_view>

// Text lengths in UTF-16 code units, the unit the cloud service and the platform's text limits count
// in, and cuts of UTF-8 text to such a length that fall only between whole characters (extended
// grapheme clusters), so that no cut splits a character, a surrogate pair or a combining sequence.
// An ill-formed UTF-8 sequence counts as one U+FFFD, one unit.

namespace platform {

std::size_t utf16Length(std::string_view utf8);

// The longest start of `utf8` made of whole characters and at most `limit` units long; text within
// the limit comes back whole.
std::string_view utf16Prefix(std::string_view utf8, std::size_t limit);
// The longest end of `utf8` made of whole characters and at most `limit` units long.
std::string_view utf16Suffix(std::string_view utf8, std::size_t limit);

} // namespace platform
