/*
 * Decodes UTF-8 bytes into code points and encodes them back, with U+FFFD standing in for whatever
 * is ill-formed in either direction. codePoints and appendUtf8 check each other on well-formed
 * text, then each meets bad input alone.
 */
#include "Platform/Text/Utf8.h"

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
    // Both ends of the surrogate range, the first value past U+10FFFF and the largest 32-bit
    // value.
    for (char32_t invalid : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
        // The leading x shows that appendUtf8 adds to the string and keeps what it held.
        std::string encoded = "x";
        appendUtf8(encoded, invalid);
        EXPECT_EQ(encoded, "x\uFFFD") << static_cast<unsigned>(invalid);
    }
}

} // namespace
} // namespace platform
