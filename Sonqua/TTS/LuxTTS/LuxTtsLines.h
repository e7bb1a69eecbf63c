#pragma once

#include <string_view>
#include <vector>

namespace sonqua {

// The non-empty lines of a LuxTTS data file (the lexicon, "tokens.txt"), split at line feeds. Lines are
// cut between user-perceived characters, and a carriage return with the line feed after it is one such
// character: so a CR LF pair ends no line, and a file with CR LF line ends reads as one line.
std::vector<std::string_view> luxTtsLines(std::string_view text);

} // namespace sonqua
