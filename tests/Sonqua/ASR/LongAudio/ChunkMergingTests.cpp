#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"
#include "tests/Sonqua/ASR/LongAudio/TokenLists.h"

namespace sonqua {
namespace {

using TokenIdSet = ChunkProcessor::TokenIdSet;
using CaseVariantMap = ChunkProcessor::CaseVariantMap;
using Tokens = std::vector<DecodedToken>;
using Ids = std::vector<int>;
using tamsel::testing::tokenIds;
using tamsel::testing::tokenListProcessor;
using tamsel::testing::tokensAtFrames;

Tokens idsAtFrames(int firstId, int lastId, std::int64_t firstFrame, std::int64_t step) {
    Tokens result;
    for (int id = firstId; id <= lastId; ++id)
        result.push_back({id, firstFrame + (id - firstId) * step, 0.9f, 1});
    return result;
}

TEST(ChunkMergingTest, WorkedSeams) {
    struct Case {
        const char* name;
        Tokens left;
        Tokens right;
        std::optional<TokenIdSet> spliceSafe;
        Ids expected;
    };
    Tokens hundreds = idsAtFrames(100, 111, 0, 10);
    const std::vector<Case> cases{
        {"tokens do not overlap",
         tokensAtFrames({{1, 0}, {2, 10}}),
         tokensAtFrames({{3, 11}, {4, 20}}),
         std::nullopt,
         {1, 2, 3, 4}},
        {"longest run",
         hundreds,
         idsAtFrames(108, 115, 80, 10),
         TokenIdSet{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115},
         {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115}},
        // Five left overlap tokens need a run of 2; after the run the right window's tail wins.
        {"right tail after the run",
         tokensAtFrames({{1, 10}, {2, 20}, {8, 30}, {9, 40}, {3, 50}}),
         tokensAtFrames({{1, 10}, {2, 20}, {10, 35}, {3, 50}, {11, 60}}),
         std::nullopt,
         {1, 2, 10, 3, 11}},
        // The longest run (5, 6) is short of 3: the common subsequence 1, 3, 5, 6 is used, and the equally
        // long unmatched stretches are taken from the left.
        {"common subsequence",
         idsAtFrames(1, 6, 10, 10),
         tokensAtFrames({{1, 10}, {20, 20}, {3, 30}, {21, 40}, {5, 50}, {6, 60}, {7, 70}}),
         std::nullopt,
         {1, 2, 3, 4, 5, 6, 7}},
        // Between two matches the side with more tokens wins.
        {"stretches between matches",
         tokensAtFrames({{1, 10}, {2, 20}, {3, 30}, {5, 35}, {4, 40}, {6, 50}}),
         tokensAtFrames({{1, 10}, {20, 15}, {21, 20}, {3, 30}, {4, 40}, {7, 60}}),
         std::nullopt,
         {1, 20, 21, 3, 5, 4, 7}},
        // Pieces 1 ▁in, 2 ▁the, 3 ▁mor, 4 n, 6 ning, 5 ▁sun: the right token after the run continues a word,
        // so the word is taken whole from the right window.
        {"seam word from the right",
         tokensAtFrames({{1, 0}, {2, 10}, {3, 20}, {4, 23}}),
         tokensAtFrames({{2, 10}, {3, 20}, {6, 24}, {5, 30}}),
         TokenIdSet{1, 2, 3, 5},
         {1, 2, 3, 6, 5}},
        // No word start before the last match in the right list: the left window finishes the word.
        {"seam word from the left",
         tokensAtFrames({{3, 20}, {4, 23}, {6, 26}, {5, 30}}),
         tokensAtFrames({{3, 20}, {4, 23}, {7, 27}, {5, 30}, {1, 40}}),
         TokenIdSet{5, 1},
         {3, 4, 6, 5, 1}},
        {"midpoint",
         tokensAtFrames({{1, 80}, {2, 90}, {3, 95}, {4, 96}, {5, 100}}),
         tokensAtFrames({{11, 90}, {12, 95}, {13, 96}, {14, 110}}),
         std::nullopt,
         {1, 2, 3, 13, 14}},
        {"midpoint on whole words",
         tokensAtFrames({{1, 80}, {2, 90}, {3, 95}, {4, 96}, {5, 100}}),
         tokensAtFrames({{11, 90}, {12, 95}, {13, 96}, {14, 110}}),
         TokenIdSet{5, 14},
         {1, 2, 3, 4, 14}},
        // No left token from the cut on starts a word: the whole left list stays.
        {"midpoint keeps the left list",
         tokensAtFrames({{1, 80}, {2, 90}, {3, 95}, {4, 96}, {5, 100}}),
         tokensAtFrames({{11, 90}, {12, 95}, {13, 96}, {14, 110}}),
         TokenIdSet{1},
         {1, 2, 3, 4, 5, 13, 14}},
        // A single overlap token on one side always cuts at the midpoint.
        {"one overlap token",
         tokensAtFrames({{1, 0}, {2, 50}}),
         tokensAtFrames({{2, 40}, {3, 200}}),
         std::nullopt,
         {1, 3}},
        {"empty left", {}, tokensAtFrames({{1, 0}}), std::nullopt, {1}},
        {"empty right", tokensAtFrames({{1, 0}}), {}, std::nullopt, {1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokenIds(tokenListProcessor().mergeChunks(c.left, c.right, c.spliceSafe, std::nullopt)),
                  c.expected)
            << c.name;
}

// Seams where the right window's own audio begins at frame 100, in a pause, and the left window's ends a few
// frames later, inside the word the right window begins with (seen on real speech). Pieces: 1 ▁fountain,
// 2 ",", 3 ▁cop, 4 ing, 5 ".", 6 ▁Hoping, 7 ▁for, 8 ▁In, 9 ▁the, 10 ▁and, 11 ▁a, 12 ▁street, 13 ▁Children,
// 14 ld; every piece but 4 and 14 starts a word or is punctuation.
TEST(ChunkMergingTest, TheRightWindowWritesTheWordsItHeardFromItsStart) {
    struct Case {
        const char* name;
        Tokens left;
        Tokens right;
        Ids expected;
    };
    const TokenIdSet safe{1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    const std::vector<Case> cases{
        // The left window heard «hoping» cut off and wrote «coping.».
        {"a word the left window's end cut off",
         tokensAtFrames({{1, 95}, {2, 96}, {3, 98}, {4, 102}, {5, 103}}),
         tokensAtFrames({{6, 104}, {7, 106}}),
         {1, 2, 6, 7}},
        // The left window stamped the right window's first word a frame before the start.
        {"the first word stamped early",
         tokensAtFrames({{5, 98}, {8, 99}, {9, 101}}),
         tokensAtFrames({{8, 100}, {9, 103}}),
         {5, 8, 9}},
        // «and the» before the start is the left window's «And a», misheard.
        {"the first word among the left's last ones",
         tokensAtFrames({{2, 96}, {10, 97}, {9, 98}, {3, 100}, {4, 102}}),
         tokensAtFrames({{10, 100}, {11, 103}}),
         {2, 10, 11}},
        // The start lay in the tail of «street»: the right window wrote nothing over it, the left keeps it.
        {"a word the start cut into",
         tokensAtFrames({{9, 96}, {12, 98}, {5, 101}, {13, 105}}),
         tokensAtFrames({{13, 107}}),
         {9, 12, 5, 13}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokenIds(tokenListProcessor().mergeChunks(c.left, c.right, safe, std::nullopt, 100)),
                  c.expected)
            << c.name;
    // A right list that begins inside a word («ld» of «world») leaves the overlap to the usual matching.
    const Tokens left = tokensAtFrames({{1, 90}, {3, 95}, {14, 102}});
    const Tokens right = tokensAtFrames({{14, 102}, {5, 104}});
    EXPECT_EQ(tokenIds(tokenListProcessor().mergeChunks(left, right, safe, std::nullopt, 100)),
              tokenIds(tokenListProcessor().mergeChunks(left, right, safe, std::nullopt)));
}

TEST(ChunkMergingTest, MatchesNeedCloseStartTimesAndMayDifferInCase) {
    const Tokens left = tokensAtFrames({{1, 10}, {2, 20}, {3, 30}});
    // The right decode has "the" (40) for "The" (2) at the same time.
    const Tokens right = tokensAtFrames({{1, 10}, {40, 20}, {3, 30}, {4, 40}});
    EXPECT_EQ(tokenIds(tokenListProcessor().mergeChunks(left, right, std::nullopt,
                                                        CaseVariantMap{{2, 40}, {40, 40}})),
              (Ids{1, 2, 3, 4}));
    EXPECT_EQ(tokenIds(tokenListProcessor().mergeChunks(left, right, std::nullopt, std::nullopt)),
              (Ids{1, 40, 3, 4}));
    // Start times must be less than 1 s apart (half the overlap): 0.96 s aligns, 1.04 s does not and the
    // midpoint decides.
    EXPECT_EQ(tokenIds(tokenListProcessor().mergeChunks(
                  left, tokensAtFrames({{1, 22}, {2, 32}, {3, 42}, {4, 52}}), std::nullopt, std::nullopt)),
              (Ids{1, 2, 3, 4}));
    EXPECT_EQ(tokenIds(tokenListProcessor().mergeChunks(
                  left, tokensAtFrames({{1, 23}, {2, 33}, {3, 43}, {4, 53}}), std::nullopt, std::nullopt)),
              (Ids{1, 2, 2, 3, 4}));
}

} // namespace
} // namespace sonqua
