/*
 * Splits text at a separator character and joins pieces with a separator string.
 */
#include "Sonqua/Shared/Speech/TextPieces.h"

#include <algorithm>

namespace sonqua::TextPieces {

namespace {

// One body serves both owned strings and views.
template <typename Piece>
std::string joinedPieces(const std::vector<Piece>& pieces, std::string_view separator) {
    std::string text;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        if (index > 0) {
            text += separator;
        }
        text += pieces[index];
    }
    return text;
}

} // namespace

std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0; start < text.size();) {
        // Without a further separator find gives npos, which the minimum turns into the end of the
        // text.
        const std::size_t stop = std::min(text.find(separator, start), text.size());
        if (stop > start) {
            pieces.push_back(text.substr(start, stop - start));
        }
        // For "a  b" split at blanks, start goes 0, 2, 3, 5: the empty piece at 2 is dropped.
        start = stop + 1;
    }
    return pieces;
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
    return joinedPieces(pieces, separator);
}

std::string joined(const std::vector<std::string_view>& pieces, std::string_view separator) {
    return joinedPieces(pieces, separator);
}

} // namespace sonqua::TextPieces
