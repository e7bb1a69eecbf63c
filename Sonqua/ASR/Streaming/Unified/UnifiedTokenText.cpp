/*
 * Rewrites vocabulary pieces byte by byte and trims the finished text.
 */
#include "Sonqua/ASR/Streaming/Unified/UnifiedTokenText.h"

namespace sonqua {

std::string UnifiedTokenText::spaced(const std::string& piece) {
    std::string result;
    for (std::size_t i = 0; i < piece.size();) {
        // The mark takes three bytes in UTF-8, hence the step of 3; other bytes are copied singly,
        // which keeps multi-byte characters intact.
        if (piece.compare(i, 3, "\u2581") == 0) {
            result += ' ';
            i += 3;
        } else {
            result += piece[i++];
        }
    }
    return result;
}

std::string UnifiedTokenText::trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace sonqua
