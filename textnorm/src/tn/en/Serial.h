#pragma once

// Single tokens mixing letters, digits and a few symbols: model numbers, product codes
// and identifiers (A380 A three eight zero, B-52 B-fifty two).

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::serial {

std::optional<std::string> parse(std::string_view span);
// Appends the words of the text between two separators; false when it holds a
// character or a number it cannot speak.
bool render_segment(std::string_view segment, std::string& output);

} // namespace textnorm::tn::en::serial
