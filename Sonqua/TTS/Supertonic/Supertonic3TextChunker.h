#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonqua {

// Cuts text into the chunks the engine synthesizes one at a time. Paragraphs (split at a blank line)
// stay apart; one longer than the limit is split into sentences (an abbreviation such as "Dr." ends
// none), a sentence still too long at its commas, a comma part still too long between words, packing
// neighbours back together while they fit. Lengths are grapheme clusters. A word longer than the limit
// stays whole, so such a chunk is longer.
class Supertonic3TextChunker {
public:
    Supertonic3TextChunker() = delete;

    // The chunks in text order, trimmed and never empty; none for blank text.
    static std::vector<std::string> chunk(std::string_view text, std::int64_t maxLen);
};

} // namespace sonqua
