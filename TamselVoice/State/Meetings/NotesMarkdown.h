#pragma once

#include <string>
#include <string_view>

namespace tamsel::app {

// The user's notes as the cloud service gets them for writing meeting notes.
namespace NotesMarkdown {

// The notes without the lines that are only a list marker ("-", "*", "•", or a number and "."), which
// say nothing; the other lines as they are, joined by newlines.
std::string forEnhancement(std::string_view notes);

} // namespace NotesMarkdown

} // namespace tamsel::app
