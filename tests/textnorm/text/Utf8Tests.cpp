/*
 * Checks strict UTF-8 validation and the repair that puts U+FFFD in place of ill-formed bytes. The
 * inputs sit on both sides of the limits of the encoding.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textnorm/src/text/Utf8.h"

namespace textnorm {
namespace {

TEST(Utf8, ValidatesStrictly) {
    // The last two entries are the highest code point, U+10FFFF, and U+D7FF, the last one before
    // the surrogates.
    const std::vector<std::string> valid = {
        "", "plain", "caf\u00E9", "\u20AC\u3000", "\U0001F600", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF"};
    for (const std::string& text : valid) {
        EXPECT_TRUE(isValidUtf8(text)) << text;
    }
    // C1 BF, E0 9F BF and F0 8F BF BF are overlong forms, ED A0 80 is the surrogate U+D800, and F4
    // 90 80 80 would be U+110000.
    const std::vector<std::string> invalid = {"\xFF",
                                              "\x80",
                                              "\xC1\xBF",
                                              "\xC0\xAF",
                                              "\xE0\x9F\xBF",
                                              "\xED\xA0\x80",
                                              "\xF0\x8F\xBF\xBF",
                                              "\xF4\x90\x80\x80",
                                              "\xF5\x80\x80\x80",
                                              "\xC3",
                                              "\xE2\x82",
                                              "ab\xE2\x82z"};
    for (const std::string& text : invalid) {
        // PrintToString escapes the bytes, since the raw text is not valid UTF-8 for a test log.
        EXPECT_FALSE(isValidUtf8(text)) << ::testing::PrintToString(text);
    }
}

TEST(Utf8, ReplacesEachMaximalIllFormedSubpartOnce) {
    EXPECT_EQ(toValidUtf8("ok"), "ok");
    // The literal is split because a hex escape would take the "b" as another digit.
    EXPECT_EQ(toValidUtf8("a\xFF"
                          "b"),
              "a\uFFFD"
              "b");
    // A truncated sequence is one replacement; a surrogate is one per byte, since no
    // prefix of it is well formed beyond its lead byte.
    EXPECT_EQ(toValidUtf8("\xE2\x82z"), "\uFFFDz");
    EXPECT_EQ(toValidUtf8("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(toValidUtf8("\xF0\x9F\x98"), "\uFFFD");
}

} // namespace
} // namespace textnorm
