#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

namespace sonqua {

// The dictionary words that adjacent tokens are joined into before romanisation, with the byte length
// of the longest, past which no run of tokens needs trying. Immutable once built.
class JapaneseWordSet {
public:
    JapaneseWordSet() = default;
    explicit JapaneseWordSet(std::unordered_set<std::string> words);

    // One word a line: lines split at every line break (LF, VT, FF, CR, CR LF, NEL, U+2028, U+2029),
    // empty lines dropped, spaces and tabs trimmed (a line of only spaces adds the empty word).
    static JapaneseWordSet fromLines(std::string_view text);

    bool contains(std::string_view word) const { return words_.contains(std::string(word)); }
    std::size_t longestByteLength() const { return longestByteLength_; }
    const std::unordered_set<std::string>& words() const { return words_; }

private:
    std::unordered_set<std::string> words_;
    std::size_t longestByteLength_ = 0;
};

} // namespace sonqua
