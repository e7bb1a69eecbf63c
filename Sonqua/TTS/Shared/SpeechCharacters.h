#pragma once

#include <string_view>

// Classes of user-perceived characters (grapheme clusters) as the speech front end reads them. A
// character is a letter, a number or white space by its first scalar, so "e" + U+0301 is a letter and
// a keycap "1" + U+20E3 a number; it is an emoji when any of its scalars is one.
namespace sonqua::SpeechCharacters {

bool isLetter(std::string_view character);
// Any Unicode numeric type: digits of every script, vulgar fractions, Roman numerals.
bool isNumeric(std::string_view character);
bool isWhitespace(std::string_view character);
// Some scalar has the Emoji or the Emoji_Presentation property (the digits, "#" and "*" have Emoji).
bool isEmoji(std::string_view character);

// Some character of the text is numeric.
bool containsNumeric(std::string_view text);

} // namespace sonqua::SpeechCharacters
