/*
 * Checks the index pairs that the longest-common-subsequence search returns, in list order, and
 * that the caller's predicate decides what counts as equal.
 */
#include "Sonqua/ASR/Decoding/SequenceMatcher.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

std::vector<SequenceMatch> lcs(const std::string& left, const std::string& right) {
    const std::vector<char> a(left.begin(), left.end());
    const std::vector<char> b(right.begin(), right.end());
    return SequenceMatcher::findLongestCommonSubsequence<char>(a, b, [](char x, char y) { return x == y; });
}

TEST(SequenceMatcherTest, MatchedPairsOfOneLongestCommonSubsequenceInOrder) {
    struct Case {
        std::string left;
        std::string right;
        std::vector<SequenceMatch> expected;
    };
    // Entries begin with the left and right index: in "abcd" and "bd", b sits at 1 and 0, d at 3
    // and 1. In "aab" the second a is paired, the one nearer the end.
    const std::vector<Case> cases{
        {"abcd", "bd", {{1, 0, 1}, {3, 1, 1}}},
        // At the last cell the neighbours tie; the walk back moves along the right list first.
        {"ab", "ba", {{1, 0, 1}}},
        {"abc", "xyz", {}},
        {"aab", "ab", {{1, 0, 1}, {2, 1, 1}}},
        {"", "ab", {}},
        {"ab", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lcs(c.left, c.right), c.expected) << c.left << " / " << c.right;
}

TEST(SequenceMatcherTest, ThePredicateDecidesWhatMatches) {
    // By their tens, 10 pairs with 11 and 30 with 31; 21 has no partner, so left index 1 is
    // skipped.
    const std::vector<int> left{10, 21, 30};
    const std::vector<int> right{11, 31};
    const auto sameTens = [](int a, int b) { return a / 10 == b / 10; };
    EXPECT_EQ(SequenceMatcher::findLongestCommonSubsequence<int>(left, right, sameTens),
              (std::vector<SequenceMatch>{{0, 0, 1}, {2, 1, 1}}));
}

} // namespace
} // namespace sonqua
