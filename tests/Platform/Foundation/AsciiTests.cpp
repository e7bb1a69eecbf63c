/*
 * Checks text helpers that classify characters, change case, compare and parse integers by ASCII
 * rules alone. Bytes outside ASCII are never letters or digits and pass through case changes
 * untouched.
 */
#include "Platform/Foundation/Ascii.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(AsciiTests, ClassifiesOnlyASCIICharacters) {
    static_assert(isASCIIDigit('0') && isASCIIDigit('9') && !isASCIIDigit('a'));
    // '@' and '[' are the direct neighbours of 'A' and 'Z', so they catch a range that is off by
    // one.
    static_assert(isASCIILetter('a') && isASCIILetter('Z') && !isASCIILetter('@') && !isASCIILetter('['));
    static_assert(isASCIIAlphanumeric('7') && !isASCIIAlphanumeric('-'));
    EXPECT_FALSE(isASCIILetter('\xC3'));
    EXPECT_TRUE(isASCII("plain text"));
    EXPECT_TRUE(isASCII(""));
    EXPECT_FALSE(isASCII("caf\u00E9"));
    // A byte of 0x80 or more anywhere, in a block of eight or in the tail after the last block.
    for (std::size_t length : {7, 8, 9, 16, 23}) {
        // Length 7 has only a tail, 8 and 16 only whole blocks, 9 a block and one byte, and 23 two
        // blocks and seven bytes.
        const std::string plain(length, 'a');
        EXPECT_TRUE(isASCII(plain)) << length;
        for (std::size_t position = 0; position < length; ++position) {
            std::string text = plain;
            text[position] = '\x80';
            EXPECT_FALSE(isASCII(text)) << length << " " << position;
        }
    }
}

TEST(AsciiTests, ChangesTheCaseOfASCIILettersOnly) {
    EXPECT_EQ(lowercasedASCII("Content-TYPE \u00C9"), "content-type \u00C9");
    EXPECT_EQ(uppercasedASCII("rel=next \u00E9"), "REL=NEXT \u00E9");
    EXPECT_EQ(lowercasedASCII('Q'), 'q');
    EXPECT_EQ(uppercasedASCII('1'), '1');
    EXPECT_TRUE(equalsIgnoringASCIICase("ETag", "etag"));
    EXPECT_FALSE(equalsIgnoringASCIICase("ETag", "etags"));
    // In UTF-8 these are C3 89 and C3 A9, which differ only in the bit 0x20 that separates ASCII
    // cases. Ignoring that bit in every byte would wrongly make them equal.
    EXPECT_FALSE(equalsIgnoringASCIICase("\u00C9", "\u00E9"));
}

TEST(AsciiTests, ReadsWholeDecimalIntegersWithAtMostOneSign) {
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"42", 42},
        {"+7", 7},
        {"-3", -3},
        {"007", 7},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"1a", std::nullopt},
        {" 1", std::nullopt},
        {"\u0663", std::nullopt},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", std::nullopt},
    };
    // The last two rows sit on either side of the 64-bit limit: one more than the maximum gives
    // nullopt instead of wrapping round.
    for (const auto& item : cases) {
        EXPECT_EQ(decimalInteger(item.text), item.value) << item.text;
    }
}

} // namespace
} // namespace platform
