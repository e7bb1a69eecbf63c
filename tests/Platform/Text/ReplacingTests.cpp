/*
 * Checks that replacing goes through the text once, that a match uses up its characters, and that
 * an empty search string changes nothing.
 */
#include <gtest/gtest.h>

#include "Platform/Text/Replacing.h"

namespace platform {
namespace {

TEST(Replacing, ReplacesEveryOccurrenceLeftToRightWithoutOverlaps) {
    EXPECT_EQ(replacingAll("a...b....", "...", "\u2026"), "a\u2026b\u2026.");
    // The first two letters match and are used up, which leaves one a.
    EXPECT_EQ(replacingAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(replacingAll("1,000,000", ",", ""), "1000000");
    EXPECT_EQ(replacingAll("abc", "", "x"), "abc");
    EXPECT_EQ(replacingAll("", "a", "b"), "");
    // The replacement is not searched again.
    EXPECT_EQ(replacingAll("ab", "a", "aa"), "aab");
}

} // namespace
} // namespace platform
