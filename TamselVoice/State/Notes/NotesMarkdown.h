#pragma once

#include <string>
#include <string_view>

namespace tamsel::app {

// The two forms of the user's notes: stored markdown with "- " bullets, and the editor's text with
// "• " bullets; and the outline sent for cloud notes. Lines are split at every line feed and joined
// back with one between neighbours, so the number of line feeds is kept; markers are compared as whole
// characters (grapheme clusters), so "-" with a combining mark is no marker.
namespace NotesMarkdown {

// Lines that begin "- " or "* " begin "• " instead; nothing else changes.
std::string toDisplay(std::string_view markdown);
// Lines that begin "• " begin "- " instead; nothing else changes ("* " stays).
std::string toMarkdown(std::string_view display);
// The lines that carry content, unchanged: drops blank lines, bare bullets ("-", "*", "•") and empty
// numbered items ("12.", "-3."), judged on each line trimmed of spaces and tabs. No final line feed.
std::string forEnhancement(std::string_view markdown);

} // namespace NotesMarkdown

} // namespace tamsel::app
