#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Lengths and offsets of UTF-8 text counted in UTF-16 code units, the unit accessibility ranges and
// text limits are given in: a scalar beyond U+FFFF counts two. An ill-formed sequence counts as the one
// U+FFFD it decodes to.
std::size_t utf16Length(std::string_view utf8);

// The byte offset at which the first `units` UTF-16 units of the text end; nullopt when the text is
// shorter or the offset falls between the two halves of a surrogate pair.
std::optional<std::size_t> utf8Offset(std::string_view utf8, std::size_t units);

// The text at the UTF-16 range [location, location + length); nullopt unless the range lies inside the
// text with both ends on whole scalars.
std::optional<std::string> utf16Slice(std::string_view utf8, std::size_t location, std::size_t length);

} // namespace platform
