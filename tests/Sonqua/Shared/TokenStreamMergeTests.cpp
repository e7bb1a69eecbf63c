#include "Sonqua/Shared/TokenStreamMerge.h"

#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

TEST(TokenStreamMergeTests, ContinuesTheSuffixAfterTheLongestCommonRun) {
    struct Case {
        const char* name;
        std::vector<int> prefix, suffix, merged;
    };
    const std::vector<Case> cases{
        {"overlap of four", {1, 2, 5, 6, 7, 8}, {5, 6, 7, 8, 9}, {1, 2, 5, 6, 7, 8, 9}},
        {"run of three is too short", {1, 5, 6, 7}, {5, 6, 7, 9}, {1, 5, 6, 7, 5, 6, 7, 9}},
        // Runs 1 2 3 4 and 5 6 7 8 are equally long; the first to end in the tail decides.
        {"ties",
         {1, 2, 3, 4, 0, 5, 6, 7, 8},
         {5, 6, 7, 8, 9, 1, 2, 3, 4, 10},
         {1, 2, 3, 4, 0, 5, 6, 7, 8, 10}},
        // Prefix ids after the run stay.
        {"tail after the run", {5, 6, 7, 8, 42}, {5, 6, 7, 8, 9}, {5, 6, 7, 8, 42, 9}},
        {"empty suffix", {1, 2}, {}, {1, 2}},
        {"empty prefix", {}, {3, 4}, {3, 4}},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(mergeTokenStreams(item.prefix, item.suffix, 32, 4), item.merged) << item.name;
    }
}

TEST(TokenStreamMergeTests, LooksOnlyWithinTheWindows) {
    // The common run lies outside the last two ids of the prefix.
    EXPECT_EQ(mergeTokenStreams({5, 6, 7, 8, 1, 2}, {5, 6, 7, 8, 9}, 2, 2),
              (std::vector<int>{5, 6, 7, 8, 1, 2, 5, 6, 7, 8, 9}));
    // And outside the first three ids of the suffix.
    EXPECT_EQ(mergeTokenStreams({9, 5, 6}, {1, 2, 3, 5, 6, 4}, 3, 2),
              (std::vector<int>{9, 5, 6, 1, 2, 3, 5, 6, 4}));
    EXPECT_EQ(mergeTokenStreams({9, 5, 6}, {1, 2, 3, 5, 6, 4}, 5, 2), (std::vector<int>{9, 5, 6, 4}));
}

} // namespace
} // namespace sonqua
