#pragma once

#include <string_view>

// Properties of one user-perceived character (an extended grapheme cluster, see Graphemes.h), read
// from its first scalar as the platform's character type answers them: "é" written as "e" + U+0301 is a
// letter, "²" and "½" are numbers. Empty text has no properties.

namespace platform {

// The first scalar is Alphabetic.
bool characterIsLetter(std::string_view character);
// The first scalar has a Numeric_Type (digits of any script, fractions, superscripts, Roman numerals).
bool characterIsNumber(std::string_view character);
// The first scalar has the Uppercase property.
bool characterIsUppercase(std::string_view character);

} // namespace platform
