/*
 * Checks that letters, digits and the bytes named in the second argument stay, and that other
 * bytes become % and two upper-case hex digits.
 */
#include "Platform/Foundation/PercentEncoding.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(PercentEncodingTests, KeepsLettersDigitsAndTheNamedBytes) {
    EXPECT_EQ(percentEncoded("a/b c~1", "/~"), "a/b%20c~1");
    EXPECT_EQ(percentEncoded("a/b", ""), "a%2Fb");
    EXPECT_EQ(percentEncoded("\u00E9%", "%"), "%C3%A9%");
    EXPECT_EQ(percentEncoded(std::string_view("\0", 1), ""), "%00");
}

} // namespace
} // namespace platform
