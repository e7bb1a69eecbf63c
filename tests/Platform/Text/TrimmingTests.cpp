#include "Platform/Text/Trimming.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TrimmingTests, TrimsUnicodeWhiteSpaceAtBothEnds) {
    EXPECT_EQ(trimmingWhitespace(" \t\u3000a b\u00A0\n"), "a b");
    EXPECT_EQ(trimmingWhitespace("\u2028\u0085"), "");
    EXPECT_EQ(trimmingWhitespace(""), "");
    EXPECT_EQ(trimmingWhitespace("\u200Bx\u200B"), "\u200Bx\u200B"); // zero width space is not White_Space
    // Ill-formed bytes are no white space: trimming stops at them and keeps them as they are.
    EXPECT_EQ(trimmingWhitespace(" \xFF a\xE2\x80 "), "\xFF a\xE2\x80");
}

TEST(TrimmingTests, SpacesAndTabsGoButLineBreaksStay) {
    EXPECT_EQ(trimmingSpacesAndTabs(" \t\u00A0\u3000a b\u202F "), "a b");
    EXPECT_EQ(trimmingSpacesAndTabs("\na\r\n"), "\na\r\n");
    EXPECT_EQ(trimmingSpacesAndTabs(" \u2028"), "\u2028");
    EXPECT_EQ(trimmingSpacesAndTabs(" \t "), "");
}

} // namespace
} // namespace platform
