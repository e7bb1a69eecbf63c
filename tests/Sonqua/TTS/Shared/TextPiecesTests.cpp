/*
 * Checks splitting at one character, where leading, trailing and doubled separators leave no empty
 * pieces, and joining with a separator that may itself be empty.
 */
#include "Sonqua/Shared/Speech/TextPieces.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

using Pieces = std::vector<std::string_view>;

TEST(TextPiecesTests, SplitsDroppingEmptyPiecesAndJoinsBack) {
    // The pieces are views into the source text, which here is a literal and so outlives them.
    EXPECT_EQ(TextPieces::nonEmptyPieces("", ' '), Pieces{});
    EXPECT_EQ(TextPieces::nonEmptyPieces("   ", ' '), Pieces{});
    EXPECT_EQ(TextPieces::nonEmptyPieces("-a--b-", '-'), (Pieces{"a", "b"}));
    EXPECT_EQ(TextPieces::nonEmptyPieces("10:30", ':'), (Pieces{"10", "30"}));
    EXPECT_EQ(TextPieces::joined(std::vector<std::string>{"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(TextPieces::joined(std::vector<std::string>{"k", "æ"}, ""), "kæ");
    EXPECT_EQ(TextPieces::joined(std::vector<std::string>{}, " "), "");
}

} // namespace
} // namespace sonqua
