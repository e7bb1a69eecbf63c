#include "Sonqua/G2P/Mandarin/MandarinJiebaHmm.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

using Words = std::vector<std::string>;

// Every move and start equally likely, so that unknown characters are decided by the tie rules alone.
MandarinJiebaHmm flatSegmenter(const std::unordered_map<std::string, std::vector<double>>& emit = {}) {
    return MandarinJiebaHmm(MandarinJiebaHmmTables(
        {0, 0, 0, 0}, std::vector<std::vector<double>>(4, std::vector<double>(4, 0.0)), emit));
}

// Begin, middle, end, single: -1 for the state a character favours, -20 for the others.
std::vector<double> favouring(int state) {
    std::vector<double> row(4, -20.0);
    row[static_cast<std::size_t>(state)] = -1.0;
    return row;
}

TEST(MandarinJiebaHmmTests, CutsByTheEmissionsOfItsCharacters) {
    const MandarinJiebaHmm segmenter = flatSegmenter({
        {"中", favouring(0)},
        {"华", favouring(1)},
        {"国", favouring(2)},
        {"人", favouring(3)},
        {"的", favouring(3)},
        {"民", favouring(0)},
        {"族", favouring(2)},
    });
    struct Case {
        std::string_view text;
        Words expected;
    };
    const std::vector<Case> cases{
        {"中国人", {"中国", "人"}},
        {"中华国的民族", {"中华国", "的", "民族"}},
        {"人的", {"人", "的"}},
        {"中", {"中"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(segmenter.segment(c.text), c.expected) << c.text;
    }
}

TEST(MandarinJiebaHmmTests, OneCharacterComesBackWithoutTheTables) {
    // Even a character of several scalars, and one the tables would score minus infinity.
    const MandarinJiebaHmm segmenter = flatSegmenter({{"中", {-1e300, -1e300, -1e300, -1e300}}});
    EXPECT_EQ(segmenter.segment("中"), Words{"中"});
    EXPECT_EQ(segmenter.segment("e\u0301"), Words{"e\u0301"});
    EXPECT_EQ(segmenter.segment("🇨🇳"), Words{"🇨🇳"});
}

TEST(MandarinJiebaHmmTests, BreaksTiesTowardsTheFirstPredecessorAndAClosedWord) {
    const MandarinJiebaHmm segmenter = flatSegmenter();
    // Two unknown characters end equal in end and single: the last closes the word.
    EXPECT_EQ(segmenter.segment("甲乙"), (Words{"甲乙"}));
    // With three, each state keeps its first listed predecessor: the middle character begins a word
    // after a single (begin follows end or single, single first scoring equal), not a middle.
    EXPECT_EQ(segmenter.segment("甲乙丙"), (Words{"甲", "乙丙"}));
}

TEST(MandarinJiebaHmmTests, UnknownCharactersFollowStartAndTransitions) {
    // An unknown character adds -3.14e38 in every state, which swallows differences of ordinary
    // log probabilities; these differences of 1e30 survive it.
    constexpr double unlikely = -1e30;
    // Begin is the likely start, and begin and end alternate: unknown pairs become words.
    std::vector<std::vector<double>> alternate(4, std::vector<double>(4, unlikely));
    alternate[0][2] = 0; // begin to end
    alternate[2][0] = 0; // end to begin
    const MandarinJiebaHmm pairs(MandarinJiebaHmmTables({0, unlikely, unlikely, unlikely}, alternate, {}));
    EXPECT_EQ(pairs.segment("甲乙丙丁"), (Words{"甲乙", "丙丁"}));
    // Three cannot all pair up: ending on a single after a pair costs one unlikely move, ending a
    // word begun on the third two.
    EXPECT_EQ(pairs.segment("甲乙丙"), (Words{"甲乙", "丙"}));

    std::vector<std::vector<double>> stay(4, std::vector<double>(4, unlikely));
    stay[3][3] = 0; // single to single
    const MandarinJiebaHmm singles(MandarinJiebaHmmTables({unlikely, unlikely, unlikely, 0}, stay, {}));
    EXPECT_EQ(singles.segment("甲乙丙"), (Words{"甲", "乙", "丙"}));
}

TEST(MandarinJiebaHmmTests, KeysAreSingleScalarsSoMarkedCharactersAreUnknown) {
    const MandarinJiebaHmm segmenter = flatSegmenter({{"x", favouring(3)}});
    EXPECT_EQ(segmenter.segment("xx"), (Words{"x", "x"}));
    // x with a combining mark is no key: the pair is scored as unknown and closes as one word.
    EXPECT_EQ(segmenter.segment("x\u0301x\u0301"), (Words{"x\u0301x\u0301"}));
}

TEST(MandarinJiebaHmmTests, WordsJoinBackToTheInput) {
    const MandarinJiebaHmm segmenter = flatSegmenter({
        {"中", favouring(0)},
        {"国", favouring(2)},
        {"人", favouring(3)},
        {"民", favouring(1)},
    });
    for (const std::string_view text : {"中国人民中国人", "人人人中", "民民民", "中e\u0301国🇨🇳人", "国中"}) {
        const Words words = segmenter.segment(text);
        std::string joined;
        for (const std::string& word : words) {
            EXPECT_FALSE(word.empty()) << text;
            joined += word;
        }
        EXPECT_EQ(joined, text);
    }
}

} // namespace
} // namespace sonqua
