#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Lengths and offsets of UTF-8 text counted in UTF-16 code units, the unit accessibility ranges, the
// cloud service and the platform's text limits count in: a scalar beyond U+FFFF counts two, and an
// ill-formed UTF-8 sequence counts as the one U+FFFD it decodes to.

namespace platform {

std::size_t utf16Length(std::string_view utf8);

// The byte offset at which the first `units` UTF-16 units of the text end; nullopt when the text is
// shorter or the offset falls between the two halves of a surrogate pair.
std::optional<std::size_t> utf8Offset(std::string_view utf8, std::size_t units);

// The text at the UTF-16 range [location, location + length); nullopt unless the range lies inside the
// text with both ends on whole scalars.
std::optional<std::string> utf16Slice(std::string_view utf8, std::size_t location, std::size_t length);

// The two cuts below fall only between whole characters (extended grapheme clusters), so that none
// splits a character, a surrogate pair or a combining sequence.

// The longest start of `utf8` made of whole characters and at most `limit` units long; text within
// the limit comes back whole.
std::string_view utf16Prefix(std::string_view utf8, std::size_t limit);
// The longest end of `utf8` made of whole characters and at most `limit` units long.
std::string_view utf16Suffix(std::string_view utf8, std::size_t limit);

} // namespace platform
