#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "textnorm/src/text/Whitespace.h"

namespace textnorm {
namespace {

TEST(Whitespace, TrimsAndSplitsAtUnicodeWhiteSpace) {
    EXPECT_EQ(trimWhitespace(" \t\u3000a b\u00A0\n"), "a b");
    EXPECT_EQ(trimWhitespace("\u2028\u0085"), "");
    EXPECT_EQ(trimWhitespace("\u200Bx\u200B"), "\u200Bx\u200B"); // zero width space is not White_Space
    EXPECT_EQ(splitAtWhitespace("  one\u2003two\t\tthree "),
              (std::vector<std::string_view>{"one", "two", "three"}));
    EXPECT_TRUE(splitAtWhitespace(" \u3000 ").empty());
}

TEST(Whitespace, CollapsesRunsOfSpacesOnly) {
    EXPECT_EQ(collapseSpaces("  a   b\t\t c "), " a b\t\t c ");
}

} // namespace
} // namespace textnorm
