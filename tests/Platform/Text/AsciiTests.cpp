#include "Platform/Text/Ascii.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(AsciiTests, ClassifiesOnlyASCIICharacters) {
    static_assert(isASCIIDigit('0') && isASCIIDigit('9') && !isASCIIDigit('a'));
    static_assert(isASCIILetter('a') && isASCIILetter('Z') && !isASCIILetter('@') && !isASCIILetter('['));
    static_assert(isASCIIAlphanumeric('7') && !isASCIIAlphanumeric('-'));
    EXPECT_FALSE(isASCIILetter('\xC3'));
    EXPECT_TRUE(isASCII("plain text"));
    EXPECT_TRUE(isASCII(""));
    EXPECT_FALSE(isASCII("caf\u00E9"));
}

TEST(AsciiTests, ChangesTheCaseOfASCIILettersOnly) {
    EXPECT_EQ(lowercasedASCII("Content-TYPE \u00C9"), "content-type \u00C9");
    EXPECT_EQ(uppercasedASCII("rel=next \u00E9"), "REL=NEXT \u00E9");
    EXPECT_EQ(lowercasedASCII('Q'), 'q');
    EXPECT_EQ(uppercasedASCII('1'), '1');
    EXPECT_TRUE(equalsIgnoringASCIICase("ETag", "etag"));
    EXPECT_FALSE(equalsIgnoringASCIICase("ETag", "etags"));
    EXPECT_FALSE(equalsIgnoringASCIICase("\u00C9", "\u00E9"));
}

} // namespace
} // namespace platform
