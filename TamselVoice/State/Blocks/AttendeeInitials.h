#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamsel::app {

// The letters in an attendee's circle: the first characters of the first and the last word that begin
// with a letter ("Red Oak Grove" RG, "4x team" T), upper-cased; without such a word the name's first
// character ("+1 555" "+"); nothing for an empty name. Characters are grapheme clusters.
std::string attendeeInitials(std::string_view name);

// The names that get a circle in an attendee row: the first four.
std::vector<std::string> attendeeCircleNames(const std::vector<std::string>& names);
// All names, in order, joined by ", ".
std::string attendeeNameList(const std::vector<std::string>& names);

} // namespace tamsel::app
