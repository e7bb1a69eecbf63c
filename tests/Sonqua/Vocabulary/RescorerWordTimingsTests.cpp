#include "Sonqua/Vocabulary/RescorerWordTimings.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Vocabulary/WordBoundary.h"

namespace sonqua {
namespace {

using Word = RescorerWordTiming;

TokenTiming token(std::string text, double start, double end) {
    return TokenTiming{
        .token = std::move(text), .tokenId = 0, .startTime = start, .endTime = end, .confidence = 1};
}

std::vector<Word> wordsOf(const std::vector<TokenTiming>& tokens) {
    return RescorerWordTimings::buildWordTimings(tokens);
}

TEST(RescorerWordTimingsTests, JoinsPiecesIntoWords) {
    const Word hello{"Hello", 0.0, 0.3, HalfOpenRange{0, 2}};
    const Word world{"world", 0.4, 0.7, HalfOpenRange{2, 3}};
    EXPECT_EQ(wordsOf({token("▁Hel", 0.0, 0.2), token("lo", 0.2, 0.3), token("▁world", 0.4, 0.7)}),
              (std::vector<Word>{hello, world}));

    // A skipped token inside a word takes its range away; one after it does not.
    EXPECT_EQ(
        wordsOf({token("▁Hel", 0.0, 0.2), token("<blank>", 0.2, 0.2), token("lo", 0.2, 0.3),
                 token("▁world", 0.4, 0.7)}),
        (std::vector<Word>{{"Hello", 0.0, 0.3, std::nullopt}, {"world", 0.4, 0.7, HalfOpenRange{3, 4}}}));
    EXPECT_EQ(wordsOf({token("▁Hel", 0.0, 0.2), token("lo", 0.2, 0.3), token("<pad>", 0.3, 0.35),
                       token("▁world", 0.4, 0.7)}),
              (std::vector<Word>{hello, {"world", 0.4, 0.7, HalfOpenRange{3, 4}}}));

    // A space marks a word start too; a first piece without a mark starts one anyway.
    EXPECT_EQ(wordsOf({token("Hel", 0.0, 0.2), token("lo", 0.2, 0.3), token(" world", 0.4, 0.7)}),
              (std::vector<Word>{hello, world}));
    // A bare mark starts an empty word that the next piece replaces.
    EXPECT_EQ(wordsOf({token("▁", 0.0, 0.1), token("lo", 0.2, 0.3)}),
              (std::vector<Word>{{"lo", 0.2, 0.3, HalfOpenRange{1, 2}}}));
    EXPECT_EQ(wordsOf({token("▁ Hi\t", 0.0, 0.1)}),
              (std::vector<Word>{{"Hi", 0.0, 0.1, HalfOpenRange{0, 1}}}));
    EXPECT_EQ(wordsOf({token("", 0.0, 0.1), token("<blank>", 0.1, 0.2)}), std::vector<Word>{});
    EXPECT_EQ(wordsOf({}), std::vector<Word>{});
}

TEST(RescorerWordTimingsTests, NearestWordByCentre) {
    const std::vector<Word> words{
        {"one", 0.0, 1.0, std::nullopt}, {"two", 1.0, 2.0, std::nullopt}, {"three", 3.0, 4.0, std::nullopt}};
    using Nearest = NearestWord;
    const auto nearest = RescorerWordTimings::nearestWord(words, 1.6);
    ASSERT_TRUE(nearest);
    EXPECT_EQ(nearest->index, 1u);
    EXPECT_NEAR(nearest->delta, 0.1, 1e-12);
    // Equally far from the first two: the earlier wins.
    EXPECT_EQ(RescorerWordTimings::nearestWord(words, 1.0), (Nearest{0, 0.5}));
    EXPECT_EQ(RescorerWordTimings::nearestWord(words, 10.0), (Nearest{2, 6.5}));
    EXPECT_EQ(RescorerWordTimings::nearestWord({}, 1.0), std::nullopt);
}

TEST(RescorerWordTimingsTests, WordBoundaryPrefix) {
    struct Case {
        std::string_view token;
        bool boundary;
        std::string_view stripped;
    };
    const std::vector<Case> cases{
        {"▁word", true, "word"},
        {" word", true, "word"},
        {"word", false, "word"},
        {"▁", true, ""},
        {"", false, ""},
        {"▁▁x", true, "▁x"},
        {"x▁", false, "x▁"},
        // A mark with a combining character on it is another character.
        {"▁\u0301x", false, "▁\u0301x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isWordBoundary(c.token), c.boundary) << c.token;
        EXPECT_EQ(stripWordBoundaryPrefix(c.token), c.stripped) << c.token;
    }
}

} // namespace
} // namespace sonqua
