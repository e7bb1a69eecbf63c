#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sonqua {

// The "<|...|>" tokens (a less-than sign and a bar, text without bars, a bar and a greater-than sign)
// that recognizers write into their decoded text for languages, emotions and events.
struct SpecialTokens {
    // The text with every such token removed, nothing else changed.
    std::string text;
    // The inner text of every token, in the order they stand.
    std::vector<std::string> tags;

    // Scans left to right; a "<|" whose first following bar is not followed by ">" opens no token.
    static SpecialTokens scan(std::string_view decoded);

    bool operator==(const SpecialTokens&) const = default;
};

} // namespace sonqua
