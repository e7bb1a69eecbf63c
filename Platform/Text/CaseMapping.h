#pragma once

#include <string>
#include <string_view>

namespace platform {

// Full Unicode case mappings with root (locale-independent) rules, so results never
// depend on the user's locale: "ß" upper-cases to "SS", "İ" lower-cases to "i̇".
// Ill-formed UTF-8 becomes U+FFFD.
std::string lowercased(std::string_view utf8);
std::string uppercased(std::string_view utf8);

// The first letter of every word (Unicode word boundaries) in title case and the rest
// in lower case: "hello WORLD" gives "Hello World".
std::string capitalized(std::string_view utf8);

// The first user-perceived character upper-cased (which may make it longer, "ß" gives
// "SS"); the rest unchanged.
std::string uppercasedFirstCharacter(std::string_view utf8);

// The first user-perceived character in title case ("\u01C6" gives "\u01C5", "\u00DF" gives "Ss"); the
// rest unchanged: a name made from a word keeps the word's own spelling after its first letter.
std::string titlecasedFirstCharacter(std::string_view utf8);

} // namespace platform
