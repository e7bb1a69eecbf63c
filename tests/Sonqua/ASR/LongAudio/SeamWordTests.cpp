/*
 * Checks the rules applied to token lists where transcribed chunks meet: dropping a word heard
 * twice in different case, grouping case variants under one id, finding the ids a list may be cut
 * before, and keeping frames in order. Lists are written with tokensAtFrames as {id, frame} pairs.
 * The duplicate rule runs on a processor built over silence; the others are static calls that need
 * neither a processor nor audio.
 */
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
using tamsel::testing::tokenListProcessor;
using tamsel::testing::tokensAtFrames;

TEST(SeamWordTest, OfTwoCaseVariantsAtASeamTheLowerCaseOneSurvives) {
    const Vocabulary vocabulary{{1, "\u2581the"}, {2, "\u2581The"}, {3, "."},
                                {4, "\u2581THE"}, {5, "\u2581cat"}, {6, "s"}};
    struct Case {
        const char* name;
        Tokens input;
        Tokens expected;
    };
    // The gap limit lies between two of these cases: frames 100 and 125 still collapse, 100 and
    // 130 do not. When neither form is lower case, the earlier token stays with its own frame.
    const std::vector<Case> cases{
        {"capital after", tokensAtFrames({{1, 100}, {2, 102}}), tokensAtFrames({{1, 100}})},
        {"capital before", tokensAtFrames({{2, 100}, {1, 103}}), tokensAtFrames({{1, 103}})},
        {"neither lower case: the earlier", tokensAtFrames({{2, 100}, {4, 101}}), tokensAtFrames({{2, 100}})},
        {"the same form twice", tokensAtFrames({{1, 100}, {1, 102}}), tokensAtFrames({{1, 100}, {1, 102}})},
        {"after a full stop", tokensAtFrames({{1, 100}, {3, 101}, {2, 102}}),
         tokensAtFrames({{1, 100}, {3, 101}, {2, 102}})},
        {"30 frames apart", tokensAtFrames({{1, 100}, {2, 130}}), tokensAtFrames({{1, 100}, {2, 130}})},
        {"25 frames apart", tokensAtFrames({{1, 100}, {2, 125}}), tokensAtFrames({{1, 100}})},
        // Words of several pieces compare whole: "cats" and "cat" differ.
        {"different words", tokensAtFrames({{5, 100}, {6, 101}, {5, 102}}),
         tokensAtFrames({{5, 100}, {6, 101}, {5, 102}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokenListProcessor().collapseSeamWordDuplicates(c.input, vocabulary), c.expected) << c.name;

    // An empty vocabulary gives no text to compare, so the pair that collapsed above comes back
    // whole.
    EXPECT_EQ(tokenListProcessor().collapseSeamWordDuplicates(tokensAtFrames({{1, 100}, {2, 102}}), {}),
              tokensAtFrames({{1, 100}, {2, 102}}));
}

TEST(SeamWordTest, CaseVariantsMapToTheSmallestLowerCaseId) {
    // Id 20 has no variant and is absent from the map, while the canonical id 9 maps to itself.
    EXPECT_EQ(ChunkProcessor::caseVariantCanonicalIds(
                  {{5, "\u2581The"}, {9, "\u2581the"}, {12, "\u2581THE"}, {20, "\u2581cat"}}),
              (CaseVariantMap{{5, 9}, {9, 9}, {12, 9}}));
    // Without a lower-case form the smallest id, 5, stands for the group.
    EXPECT_EQ(ChunkProcessor::caseVariantCanonicalIds({{5, "\u2581The"}, {12, "\u2581THE"}}),
              (CaseVariantMap{{5, 5}, {12, 5}}));
    // Two lower-case candidates: the smaller id, whatever the vocabulary's order.
    EXPECT_EQ(
        ChunkProcessor::caseVariantCanonicalIds({{30, "\u2581the"}, {7, "\u2581the"}, {4, "\u2581The"}}),
        (CaseVariantMap{{30, 7}, {7, 7}, {4, 7}}));
    // Full Unicode lower-casing.
    EXPECT_EQ(
        ChunkProcessor::caseVariantCanonicalIds({{1, "\u2581\u00C9T\u00C9"}, {2, "\u2581\u00E9t\u00E9"}}),
        (CaseVariantMap{{1, 2}, {2, 2}}));
    // A vocabulary without variants gives nullopt, not an empty map.
    EXPECT_EQ(ChunkProcessor::caseVariantCanonicalIds({{1, "\u2581cat"}, {2, "\u2581dog"}}), std::nullopt);
    EXPECT_EQ(ChunkProcessor::caseVariantCanonicalIds({}), std::nullopt);
}

TEST(SeamWordTest, ListsMayBeCutBeforeWordStartsAndPunctuation) {
    const Vocabulary vocabulary{{1, "\u2581a"}, {2, " b"}, {3, "c"},      {4, "."}, {5, ""},
                                {6, "\u20AC"},  {7, "a."}, {8, "\u2014"}, {9, "+"}, {10, "\u00BF?"}};
    // Id 3 continues a word and id 7 mixes a letter with its mark, so neither is in the set;
    // symbols such as "+" are.
    EXPECT_EQ(ChunkProcessor::spliceSafeTokenIds(vocabulary), (TokenIdSet{1, 2, 4, 6, 8, 9, 10}));
    EXPECT_EQ(ChunkProcessor::spliceSafeTokenIds({}), std::nullopt);

    EXPECT_TRUE(ChunkProcessor::isSpliceSafePiece(""));
    EXPECT_TRUE(ChunkProcessor::isSpliceSafePiece("\u00AB!\u00BB"));
    EXPECT_FALSE(ChunkProcessor::isSpliceSafePiece("a."));
    // A digit counts as part of a word, not as punctuation.
    EXPECT_FALSE(ChunkProcessor::isSpliceSafePiece("7"));
}

TEST(SeamWordTest, TimestampsBecomeNonDecreasing) {
    const Tokens input = tokensAtFrames({{1, 10}, {2, 8}, {3, 12}, {4, 11}});
    // This is a running maximum: 8 is raised to 10 and 11 to 12, while ids and order stay.
    EXPECT_EQ(ChunkProcessor::enforceMonotonicTimestamps(input),
              tokensAtFrames({{1, 10}, {2, 10}, {3, 12}, {4, 12}}));
}

} // namespace
} // namespace sonqua
