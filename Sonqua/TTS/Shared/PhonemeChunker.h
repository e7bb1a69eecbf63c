#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sonqua {

// Cuts a long phoneme string into pieces of at most `maxLength` characters (grapheme clusters) for an
// engine with a fixed input length, each cut just after the last white space or boundary mark that
// still fits (punctuation has no priority over spaces), or hard at the limit when there is none.
// Chunks never begin or end with white space; in order they hold every other character of the input.
class PhonemeChunker {
public:
    // ",", ".", ";", ":", "!", "?", "…" and "—".
    static const std::set<std::string>& defaultBoundaryPunctuation();

    // `maxLength` is at least 1 (0 is taken as 1); an empty set breaks at white space only.
    static std::vector<std::string>
    chunk(std::string_view text, std::size_t maxLength,
          const std::set<std::string>& boundaryPunctuation = defaultBoundaryPunctuation());
};

} // namespace sonqua
