#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The destination reader's text helpers: the period hint and the joining of window text.
namespace tamsel::DestinationReader {

// Whether the final period of dictated text should stay: true unless the line around the cursor is
// known and holds no punctuation. `caretOffset` is the cursor's position in the field, in UTF-16 units.
bool retainPeriod(const std::optional<std::string>& before, const std::optional<std::string>& after,
                  std::int64_t caretOffset, bool afterReachesEnd);

// Joins pieces collected nearest first within `limit` UTF-16 units, newline included between pieces:
// each piece keeps its longest tail of whole characters that fits, and the first piece that had to be
// cut is the last one taken. The result reads farthest first; nullopt when nothing fits.
std::optional<std::string> joinNearest(const std::vector<std::string>& pieces, std::size_t limit);

} // namespace tamsel::DestinationReader
