#pragma once

#include <string_view>

// Properties of one user-perceived character (a grapheme cluster given as its UTF-8 bytes), which
// it takes from its first scalar: a letter has the Alphabetic property, a number some numeric
// type, and upper and lower case are the Uppercase and Lowercase properties. An empty character
// has none of them.
namespace sonqua::rescorer_characters {

bool isLetter(std::string_view character);
bool isNumber(std::string_view character);
bool isUppercase(std::string_view character);
bool isLowercase(std::string_view character);

// Whether any character of the text is a letter or a number.
bool containsLetterOrNumber(std::string_view text);

} // namespace sonqua::rescorer_characters
