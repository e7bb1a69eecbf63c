/*
 * Answers both questions through PieceText::afterWordStart, so the test and the stripping agree on
 * what starts a word.
 */
#include "Sonqua/Vocabulary/WordBoundary.h"

#include "Sonqua/Shared/Recognition/PieceText.h"

namespace sonqua {

bool isWordBoundary(std::string_view token) {
    return PieceText::afterWordStart(token).has_value();
}

std::string stripWordBoundaryPrefix(std::string_view token) {
    return std::string(PieceText::afterWordStart(token).value_or(token));
}

} // namespace sonqua
