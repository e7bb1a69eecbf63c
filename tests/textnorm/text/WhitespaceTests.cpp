/*
 * Checks splitting at Unicode white space and the collapsing of repeated spaces, which leaves tabs
 * alone.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "textnorm/src/text/Whitespace.h"

namespace textnorm {
namespace {

TEST(Whitespace, SplitsAtUnicodeWhiteSpace) {
    // Leading, trailing and repeated white space gives no empty pieces.
    EXPECT_EQ(splitAtWhitespace("  one\u2003two\t\tthree "),
              (std::vector<std::string_view>{"one", "two", "three"}));
    EXPECT_TRUE(splitAtWhitespace(" \u3000 ").empty());
}

TEST(Whitespace, CollapsesRunsOfSpacesOnly) {
    EXPECT_EQ(collapseSpaces("  a   b\t\t c "), " a b\t\t c ");
}

} // namespace
} // namespace textnorm
