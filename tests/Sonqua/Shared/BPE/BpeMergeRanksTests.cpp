#include "Sonqua/Shared/BPE/BpeMergeRanks.h"

#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Sonqua/Shared/BPE/BpeMerge.h"
#include "tests/Support/RescanningBpeMerge.h"

namespace sonqua {
namespace {

using Symbols = std::vector<std::string>;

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

Symbols lettersOf(std::string_view word) {
    Symbols symbols;
    for (const char letter : word) {
        symbols.emplace_back(1, letter);
    }
    return symbols;
}

BpeMergeRanks ranksOf(std::initializer_list<std::pair<std::string, int>> merges) {
    BpeMergeRanks ranks;
    for (const auto& [key, rank] : merges) {
        ranks.set(key, rank);
    }
    return ranks;
}

BpeRankLookup lookupOf(const BpeMergeRanks& ranks) {
    return [&ranks](const std::string& left, const std::string& right) { return ranks.rank(left, right); };
}

// The queued merge must pick the same pair as a full rescan after every merge: equal ranks leftmost
// first, overlapping pairs, a freshly merged pair that ranks below waiting ones, repeated keys.
TEST(BpeMergeTest, TheQueuedMergeAgreesWithRescanningEveryPair) {
    const std::vector<std::pair<BpeMergeRanks, std::vector<std::string_view>>> cases{
        {ranksOf({{"a a", 0}}), {"", "a", "aa", "aaa", "aaaa", "aaaaa", "abaa", "aabaaa"}},
        {ranksOf({{"a a", 0}, {"aa a", -1}}), {"aaa", "aaaa", "aaaaaaa", "baaaab"}},
        {ranksOf({{"a b", 0}, {"b c", 1}, {"ab c", 2}}), {"abc", "abcabc", "bcab", "abbc", "cba"}},
        {ranksOf({{"a b", 1}, {"b a", 1}, {"ab a", 0}, {"ba b", 0}}), {"abab", "babab", "aba", "abababab"}},
        {ranksOf({{"h e", 0}, {"l l", 1}, {"he ll", 2}, {"hell o", 3}, {"o h", 0}}),
         {"hello", "hellohello", "ohhello", "hhellll", "llhe"}},
        {ranksOf({{"x y", 5}, {"y x", 5}, {"xy xy", 4}, {"yx yx", 3}, {"xyxy x", 2}}),
         {"xyxyxyx", "yxyxyxy", "xxyyxy", "xyyxxyyx"}},
    };
    for (const auto& [ranks, words] : cases) {
        for (const std::string_view word : words) {
            EXPECT_EQ(mergeBpeSymbols(lettersOf(word), lookupOf(ranks)),
                      tamsel::testing::rescanningBpeMerge(lettersOf(word), lookupOf(ranks)))
                << "word: " << word;
        }
    }
}

// Random merge tables over three letters (ranks repeat, so ties are common) and random words.
TEST(BpeMergeTest, RandomTablesAndWordsMergeAsARescanDoes) {
    std::mt19937 generator(122);
    std::uniform_int_distribution<int> letter(0, 2);
    std::uniform_int_distribution<int> rank(0, 6);
    std::uniform_int_distribution<int> length(0, 40);
    const auto randomSymbol = [&](int letters) {
        std::string symbol;
        for (int index = 0; index < letters; ++index) {
            symbol += static_cast<char>('a' + letter(generator));
        }
        return symbol;
    };
    for (int table = 0; table < 200; ++table) {
        BpeMergeRanks ranks;
        for (int merge = 0; merge < 12; ++merge) {
            ranks.set(randomSymbol(1 + merge / 4) + " " + randomSymbol(1 + merge % 3), rank(generator));
        }
        for (int word = 0; word < 10; ++word) {
            const std::string text = randomSymbol(length(generator));
            ASSERT_EQ(mergeBpeSymbols(lettersOf(text), lookupOf(ranks)),
                      tamsel::testing::rescanningBpeMerge(lettersOf(text), lookupOf(ranks)))
                << "word: " << text;
        }
    }
}

// A word of 100,000 symbols that merges nearly whole once took minutes, a rescan per merge.
TEST(BpeMergeTest, AnUnbrokenWordOfAHundredThousandSymbolsMerges) {
    const BpeMergeRanks ranks = ranksOf({{"h e", 0}, {"l l", 1}, {"he ll", 2}});
    std::string word;
    for (int stem = 0; stem < 25000; ++stem) {
        word += "hell";
    }
    EXPECT_EQ(mergeBpeSymbols(lettersOf(word), lookupOf(ranks)), Symbols(25000, "hell"));
    EXPECT_EQ(mergeBpeSymbols(lettersOf(word + "h"), lookupOf(ranks)).back(), "h");
}

// The work of a merge is the number of pairs looked up: about three for each symbol, where a rescan
// after every merge looked up some 40 million pairs for these 10,000 symbols.
TEST(BpeMergeTest, EachSymbolCostsAFewLookupsHoweverLongTheWord) {
    const BpeMergeRanks ranks = ranksOf({{"h e", 0}, {"l l", 1}, {"he ll", 2}});
    std::string word;
    for (int stem = 0; stem < 2500; ++stem) {
        word += "hell";
    }
    std::size_t lookups = 0;
    const Symbols merged =
        mergeBpeSymbols(lettersOf(word), [&](const std::string& left, const std::string& right) {
            ++lookups;
            return ranks.rank(left, right);
        });
    EXPECT_EQ(merged, Symbols(2500, "hell"));
    EXPECT_LE(lookups, 3 * word.size());
}

// A symbol longer than every key has no rank, whatever follows it.
TEST(BpeMergeTest, PairsLongerThanEveryKeyHaveNoRank) {
    const BpeMergeRanks ranks = ranksOf({{"ab c", 0}, {"x y", 1}});
    EXPECT_EQ(ranks.rank("ab", "c"), 0);
    EXPECT_EQ(ranks.rank("abc", "c"), std::nullopt);
    EXPECT_EQ(ranks.rank(std::string(1000, 'a'), "b"), std::nullopt);
}

} // namespace
} // namespace sonqua
