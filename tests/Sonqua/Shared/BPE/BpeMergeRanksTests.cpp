#include "Sonqua/Shared/BPE/BpeMergeRanks.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace sonqua {
namespace {

TEST(BpeMergeRanksTest, JsonMergesKeepTheirPlaceEvenWhenSkipped) {
    const BpeMergeRanks ranks = BpeMergeRanks::fromJsonArray(
        nlohmann::json::parse(R"(["a b", ["x", "y", "z"], 7, ["c", "d"], {"l": "r"}, "e f", "a b"])"));
    EXPECT_EQ(ranks.rank("c", "d"), 3);
    EXPECT_EQ(ranks.rank("e", "f"), 5);
    // A repeated key takes the later rank.
    EXPECT_EQ(ranks.rank("a", "b"), 6);
    EXPECT_EQ(ranks.rank("x", "y z"), std::nullopt);
    EXPECT_EQ(ranks.size(), 3U);
    EXPECT_EQ(BpeMergeRanks::fromJsonArray(nlohmann::json::parse(R"({"a b": 0})")).size(), 0U);
}

TEST(BpeMergeRanksTest, MergeLinesDropCommentsAndBlanksAndKeepTheLineAsTheKey) {
    const BpeMergeRanks ranks = BpeMergeRanks::fromLines("#version: 0.2\n\nh e\r\n l l\n#x y\nhe ll");
    EXPECT_EQ(ranks.rank("h", "e\r"), 0);
    EXPECT_EQ(ranks.rank("", "l l"), 1);
    EXPECT_EQ(ranks.rank("he", "ll"), 2);
    EXPECT_EQ(ranks.size(), 3U);
    EXPECT_EQ(BpeMergeRanks::fromLines("#only\n\n#comments\n").size(), 0U);
}

TEST(BpeMergeRanksTest, EachPassMergesOnePairOfLowestRankLeftmostFirst) {
    BpeMergeRanks ranks;
    ranks.set("a a", 0);
    using Symbols = std::vector<std::string>;
    EXPECT_EQ(ranks.merge({"a", "a", "a"}), (Symbols{"aa", "a"}));
    EXPECT_EQ(ranks.merge({"a", "a", "a", "a"}), (Symbols{"aa", "aa"}));
    EXPECT_EQ(ranks.merge({}), Symbols{});
    EXPECT_EQ(ranks.merge({"a"}), (Symbols{"a"}));
    // "aa a" ranking below "a a" takes the freshly merged pair before the next "a a".
    ranks.set("aa a", -1);
    EXPECT_EQ(ranks.merge({"a", "a", "a", "a"}), (Symbols{"aaa", "a"}));
    BpeMergeRanks chain;
    chain.set("a b", 0);
    chain.set("b c", 1);
    EXPECT_EQ(chain.merge({"a", "b", "c"}), (Symbols{"ab", "c"}));
    chain.set("ab c", 2);
    EXPECT_EQ(chain.merge({"a", "b", "c"}), (Symbols{"abc"}));
}

} // namespace
} // namespace sonqua
