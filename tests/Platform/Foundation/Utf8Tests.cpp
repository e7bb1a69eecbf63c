/*
 * Checks decoding, encoding, validation and repair of UTF-8. Decoding and repair treat broken
 * input alike: the longest start of a sequence that could still have become well formed turns into
 * one U+FFFD, and reading goes on at the byte that broke it. Encoding writes U+FFFD for numbers
 * that are not Unicode scalar values.
 */
#include "Platform/Foundation/Utf8.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Utf8Tests, DecodesWellFormedTextAndRoundTrips) {
    // One character of each encoded length, from one byte to four.
    const std::string text = "a\u00E9\u20AC\U0001F600";
    const std::vector<char32_t> decoded = codePoints(text);
    EXPECT_EQ(decoded, (std::vector<char32_t>{U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}));
    std::string encoded;
    for (char32_t codePoint : decoded) {
        appendUtf8(encoded, codePoint);
    }
    EXPECT_EQ(encoded, text);
}

TEST(Utf8Tests, IllFormedInputBecomesReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::vector<char32_t> expected;
    };
    // A hex escape takes in every hex digit that follows it, so the literal before "a" is split;
    // \x96a would be one escape. C0 can start no sequence, so C0 AF gives two replacements, while
    // E2 96 is a good start and gives one.
    const std::vector<Case> cases{
        {"a\xFFz", {U'a', U'\uFFFD', U'z'}},
        {"a\xE2\x96", {U'a', U'\uFFFD'}}, // truncated at the end: one replacement
        {"\xE2\x96"
         "a",
         {U'\uFFFD', U'a'}},                  // truncated before a new character
        {"\xC0\xAF", {U'\uFFFD', U'\uFFFD'}}, // overlong form
        {"\x80", {U'\uFFFD'}},                // lone continuation byte
        {std::string("a\0b", 3), {U'a', U'\0', U'b'}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codePoints(c.bytes), c.expected);
    }
}

TEST(Utf8Tests, EncodesNonScalarValuesAsReplacementCharacter) {
    // Both ends of the surrogate range, the first number above U+10FFFF, and the largest 32-bit
    // value.
    for (char32_t invalid : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
        std::string encoded = "x";
        appendUtf8(encoded, invalid);
        EXPECT_EQ(encoded, "x\uFFFD") << static_cast<unsigned>(invalid);
    }
}

TEST(Utf8Tests, ValidatesStrictly) {
    // F4 8F BF BF is U+10FFFF, the last code point, and ED 9F BF is U+D7FF, the last before the
    // surrogates.
    const std::vector<std::string> valid = {
        "", "plain", "caf\u00E9", "\u20AC\u3000", "\U0001F600", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF"};
    for (const std::string& text : valid) {
        EXPECT_TRUE(isValidUtf8(text)) << text;
    }
    // Some of these lie just past a limit: E0 9F BF and F0 8F BF BF are overlong forms of U+07FF
    // and U+FFFF, ED A0 80 is the surrogate U+D800, and F4 90 80 80 would be U+110000. The last
    // three break off inside a sequence.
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
        // PrintToString escapes the bytes, which are not printable as text.
        EXPECT_FALSE(isValidUtf8(text)) << ::testing::PrintToString(text);
    }
}

TEST(Utf8Tests, ReplacesEachMaximalIllFormedSubpartOnce) {
    EXPECT_EQ(repairedUtf8("ok"), "ok");
    EXPECT_EQ(repairedUtf8("a\xFF"
                           "b"),
              "a\uFFFD"
              "b");
    // A truncated sequence is one replacement; a surrogate is one per byte, since no
    // prefix of it is well formed beyond its lead byte.
    EXPECT_EQ(repairedUtf8("\xE2\x82z"), "\uFFFDz");
    EXPECT_EQ(repairedUtf8("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");
    // Three bytes of a four-byte sequence, good as far as they go, so they count as one.
    EXPECT_EQ(repairedUtf8("\xF0\x9F\x98"), "\uFFFD");
}

} // namespace
} // namespace platform
