#pragma once

#include <string>

namespace sonqua {

// How the Parakeet Unified recognizers turn vocabulary pieces into text.
struct UnifiedTokenText {
    // Every word-boundary mark ("▁") becomes a space.
    static std::string spaced(const std::string& piece);
    // Spaces and tabs, not newlines, trimmed from both ends.
    static std::string trimmed(const std::string& text);
};

} // namespace sonqua
