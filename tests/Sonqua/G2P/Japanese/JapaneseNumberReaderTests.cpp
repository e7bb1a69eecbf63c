/*
 * Checks the hiragana readings of digit strings. Short numbers are read with place values and
 * their sound changes, long ones digit by digit.
 */
#include "Sonqua/G2P/Japanese/JapaneseNumberReader.h"

#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"

namespace sonqua {
namespace {

using textnorm::testing::expect_cases;

// Commas and leading zeros are dropped, and a lone zero still reads ゼロ. Digits are grouped by ten
// thousands: 12345678 is read as 1234, まん, 5678. A plain 1000 is せん, but behind or before まん it
// becomes いっせん, as in 11000.
TEST(JapaneseNumberReaderTests, ReadsNumbersUpToNineDigits) {
    expect_cases([](std::string_view digits) { return JapaneseNumberReader::hiragana(digits); },
                 {
                     {"0", "ゼロ"},
                     {"007", "なな"},
                     {",", ""},
                     {"", ""},
                     {"1,000", "せん"},
                     {"15", "じゅうご"},
                     {"20", "にじゅう"},
                     {"25", "にじゅうご"},
                     {"100", "ひゃく"},
                     {"101", "ひゃくいち"},
                     {"250", "にひゃくごじゅう"},
                     {"300", "さんびゃく"},
                     {"680", "ろっぴゃくはちじゅう"},
                     {"1000", "せん"},
                     {"1001", "せんいち"},
                     {"3000", "さんぜん"},
                     {"8010", "はっせんじゅう"},
                     {"10000", "いちまん"},
                     {"11000", "いちまんいっせん"},
                     {"30005", "さんまんご"},
                     {"12345678", "いっせんにひゃくさんじゅうよんまんごせんろっぴゃくななじゅうはち"},
                     {"100000000", "いちおく"},
                     {"100010000", "いちおくいちまん"},
                     {"000000001", "いち"},
                 });
}

TEST(JapaneseNumberReaderTests, ReadsTenDigitsOrMoreOneByOne) {
    EXPECT_EQ(JapaneseNumberReader::hiragana("1234567890"), "いちにさんよんごろくななはちきゅうゼロ");
    // Leading zeros are spoken here, whereas the nine digits 000000001 read just いち.
    EXPECT_EQ(JapaneseNumberReader::hiragana("0000000001"), "ゼロゼロゼロゼロゼロゼロゼロゼロゼロいち");
    // The point is read as てん, and the eight digits before it lose their place values.
    EXPECT_EQ(JapaneseNumberReader::hiragana("12345678.9"), "いちにさんよんごろくななはちてんきゅう");
}

} // namespace
} // namespace sonqua
