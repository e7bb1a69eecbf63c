#include "Sonqua/Shared/SentencePiece/SentencePieceTokenizer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/SentencePieceModelWriter.h"

namespace sonqua {
namespace {

using tamsel::testing::SentencePieceModelPiece;
using tamsel::testing::SentencePieceType;

SentencePieceTokenizer tokenizerOf(const std::vector<SentencePieceModelPiece>& pieces) {
    return SentencePieceTokenizer(tamsel::testing::sentencePieceModel(pieces, true));
}

// The pieces of the texts, by id.
std::vector<int> idsOf(const SentencePieceTokenizer& tokenizer,
                       std::initializer_list<std::string_view> texts) {
    std::vector<int> ids;
    for (std::string_view text : texts) {
        ids.push_back(tokenizer.pieceId(text));
    }
    return ids;
}

TEST(SentencePieceTokenizerTest, SpacesBecomeMarkersAndOneMarkerLeadsTheText) {
    const SentencePieceTokenizer tokenizer = tokenizerOf({
        {"<unk>", 0, SentencePieceType::unknown},
        {"\u2581", -3},
        {"a", -3},
        {"b", -3},
        {"\u2581a\u2581b", -1},
        {"\u2581\u2581a", -1},
        {"\u2581a\u2581\u2581b", -1},
        {"\ta", -1},
    });
    EXPECT_TRUE(tokenizer.encode("").empty());
    EXPECT_EQ(tokenizer.encode("a b"), idsOf(tokenizer, {"\u2581a\u2581b"}));
    EXPECT_EQ(tokenizer.encode(" a"), idsOf(tokenizer, {"\u2581\u2581a"}));
    EXPECT_EQ(tokenizer.encode("a  b"), idsOf(tokenizer, {"\u2581a\u2581\u2581b"}));
    // Tabs stay tabs.
    EXPECT_EQ(tokenizer.encode("\ta"), idsOf(tokenizer, {"\u2581", "\ta"}));
    EXPECT_EQ(tokenizer.maxPieceLength(), 5U);
}

// One piece of 100,000 bytes once made the tokenizer keep every prefix of it (about 5 GB) and a long
// run of its character cost the cube of the run's length, a substring hashed per candidate; now each
// piece byte is kept once and a candidate grows by one trie step.
TEST(SentencePieceTokenizerTest, OneHugePieceCostsItsOwnLengthAndALongRunOfItsCharacterEncodes) {
    const std::string huge(100000, 'a');
    const SentencePieceTokenizer tokenizer = tokenizerOf({
        {"<unk>", 0, SentencePieceType::unknown},
        {"\u2581", -1},
        {"a", -1},
        {huge, -1},
        {"aa", -1.5},
    });
    EXPECT_EQ(tokenizer.maxPieceLength(), huge.size());
    EXPECT_EQ(tokenizer.pieceId(huge), 3);
    EXPECT_EQ(tokenizer.pieceId(huge.substr(0, 500)), -1);
    EXPECT_EQ(tokenizer.pieceId("aa"), 4);
    // The pieces "aa" at -1.5 beat two "a" at -2, and of equal paths the one whose last piece is
    // longest wins: the ids are those of the plain search.
    std::vector<int> expected{1, 2};
    expected.insert(expected.end(), 2000, 4);
    EXPECT_EQ(tokenizer.encode(std::string(4001, 'a')), expected);
}

// Following the pieces from every place of a run of the huge piece's character walked up to 100,000
// steps from each place (half an hour for 300,000 of it); the pieces ending at each place now come
// from one pass.
TEST(SentencePieceTokenizerTest, ARunAsLongAsTheHugePieceEncodesInOnePass) {
    const std::string huge(100000, 'a');
    const SentencePieceTokenizer tokenizer = tokenizerOf({
        {"<unk>", 0, SentencePieceType::unknown},
        {"\u2581", -1},
        {"a", -1},
        {huge, -1},
        {"aa", -1.5},
    });
    EXPECT_EQ(tokenizer.encode(huge), (std::vector<int>{1, 3}));
    EXPECT_EQ(tokenizer.encode(huge + huge + huge), (std::vector<int>{1, 3, 3, 3}));
    // "a" then the huge piece, or the huge piece then "a": of equal paths the one whose last piece
    // starts first wins.
    EXPECT_EQ(tokenizer.encode(huge + "a"), (std::vector<int>{1, 2, 3}));
    std::vector<int> pairs{1};
    pairs.insert(pairs.end(), 49999, 4);
    EXPECT_EQ(tokenizer.encode(huge.substr(0, 99998)), pairs);
}

// Pieces that share their ends: where one match stops, the next must be found from its longest
// suffix that begins a piece, not from scratch one place on.
TEST(SentencePieceTokenizerTest, PiecesInsideAndAtTheEndOfOthersAreFoundToo) {
    const SentencePieceTokenizer tokenizer = tokenizerOf({
        {"\u2581", -1},
        {"a", -4},
        {"b", -4},
        {"c", -4},
        {"\u00E9", -4},
        {"abca", -5},
        {"bcab", -1},
        {"ca\u00E9", -0.5},
        {"\u2581abcabc", -9},
    });
    // Read as far as "\u2581abcab" along the longest piece, "bcab" ends inside it.
    EXPECT_EQ(tokenizer.encode("abcab"), idsOf(tokenizer, {"\u2581", "a", "bcab"}));
    // After "\u2581abca", the "\u00E9" goes on from "ca", two suffix steps back.
    EXPECT_EQ(tokenizer.encode("abca\u00E9"), idsOf(tokenizer, {"\u2581", "a", "b", "ca\u00E9"}));
    EXPECT_EQ(tokenizer.encode("abcabc"), idsOf(tokenizer, {"\u2581abcabc"}));
    EXPECT_EQ(tokenizer.encode("abcabca"), idsOf(tokenizer, {"\u2581abcabc", "a"}));
}

TEST(SentencePieceTokenizerTest, UncoveredScalarsTakeTheirBytePiecesOrVanish) {
    std::vector<SentencePieceModelPiece> pieces{{"\u2581", -1}, {"a", -1}, {"b", -1}};
    const std::vector<SentencePieceModelPiece> bytes = tamsel::testing::sentencePieceBytePieces();
    pieces.insert(pieces.end(), bytes.begin(), bytes.end());
    const SentencePieceTokenizer withBytes = tokenizerOf(pieces);
    EXPECT_EQ(withBytes.encode("a\u00E9b"), idsOf(withBytes, {"\u2581", "a", "<0xC3>", "<0xA9>", "b"}));

    // Without the piece of 0xA9 the scalar gives nothing; the rest of the text is kept.
    std::erase_if(pieces, [](const SentencePieceModelPiece& piece) { return piece.text == "<0xA9>"; });
    const SentencePieceTokenizer missingOne = tokenizerOf(pieces);
    EXPECT_EQ(missingOne.encode("a\u00E9b"), idsOf(missingOne, {"\u2581", "a", "b"}));

    // Without byte pieces at all, nothing stands in for the scalar: no unknown id.
    const SentencePieceTokenizer noBytes =
        tokenizerOf({{"<unk>", 0, SentencePieceType::unknown}, {"\u2581", -1}, {"a", -1}});
    EXPECT_EQ(noBytes.encode("\u4E2Da\u00E9"), idsOf(noBytes, {"\u2581", "a"}));
}

TEST(SentencePieceTokenizerTest, EveryPieceIsVocabularyAndTheLaterOfTwoEqualTextsWins) {
    const SentencePieceTokenizer tokenizer = tokenizerOf({
        {"<s>", 0, SentencePieceType::control},
        {"<0x41>", 0, SentencePieceType::byte},
        {"\u2581", -1},
        {"x", -2},
        {"x", -2},
    });
    EXPECT_EQ(tokenizer.encode("<0x41>"), (std::vector<int>{2, 1}));
    EXPECT_EQ(tokenizer.encode("<s>"), (std::vector<int>{2, 0}));
    EXPECT_EQ(tokenizer.pieceId("x"), 4);
    EXPECT_EQ(tokenizer.encode("x"), (std::vector<int>{2, 4}));
    // "A" itself has no piece: it falls back to the byte piece that spells 0x41.
    EXPECT_EQ(tokenizer.encode("A"), (std::vector<int>{2, 1}));
}

TEST(SentencePieceTokenizerTest, EqualScoresKeepThePathWithTheLongestLastPiece) {
    const SentencePieceTokenizer tokenizer = tokenizerOf({{"\u2581ab", -2}, {"\u2581a", -1}, {"b", -1}});
    EXPECT_EQ(tokenizer.encode("ab"), (std::vector<int>{0}));
}

TEST(SentencePieceTokenizerTest, TheUnknownScoreIsTenBelowTheLowestScoreOrZero) {
    EXPECT_FLOAT_EQ(tokenizerOf({{"a", -15.5F}, {"b", -1}, {"c", 3}}).unknownScore(), -25.5F);
    EXPECT_FLOAT_EQ(tokenizerOf({{"a", 2}, {"b", 0.5F}}).unknownScore(), -10.0F);
}

TEST(SentencePieceTokenizerTest, AModelWithoutPiecesEncodesToNothing) {
    const SentencePieceTokenizer tokenizer(tamsel::testing::ProtoWriter().bytesField(2, "trainer").bytes());
    EXPECT_TRUE(tokenizer.pieces().empty());
    EXPECT_EQ(tokenizer.maxPieceLength(), 0U);
    EXPECT_TRUE(tokenizer.encode("any text").empty());
}

} // namespace
} // namespace sonqua
