/*
 * Checks how phoneme text is cut into chunks of at most a given number of characters. The tests go
 * through the static chunk(), mostly comparing whole lists, so that a lost piece or a stray blank
 * shows. An optional third argument replaces the default break marks, while white space stays a
 * break even when that set is empty.
 */
#include "Sonqua/TTS/Shared/PhonemeChunker.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

using Chunks = std::vector<std::string>;

TEST(PhonemeChunkerTests, CutsAfterTheLastBreakThatFits) {
    struct Case {
        std::string text;
        std::size_t maxLength;
        Chunks expected;
    };
    // In the first row the window is "abcd,efghi": the cut falls after the comma, which stays with
    // its chunk, whereas blanks at a cut are dropped. Text without a break is cut hard at the
    // limit, and blank text yields no chunk.
    const std::vector<Case> cases{
        {"abcd,efghijkl", 10, {"abcd,", "efghijkl"}},
        {"ab, cdefg hij", 10, {"ab, cdefg", "hij"}}, // a later space beats an earlier comma
        {std::string(25, 'a'), 10, {std::string(10, 'a'), std::string(10, 'a'), std::string(5, 'a')}},
        {"  abcdefghij  ", 10, {"abcdefghij"}},
        {" abcdefghij", 10, {"abcdefghij"}},
        {"abcdefghij", 10, {"abcdefghij"}},
        {"          ", 10, {}},
        {"                    ", 10, {}},
        {"", 10, {}},
        {",abcdefghijk", 10, {",abcdefghi", "jk"}}, // a boundary at a window's start is no break
        {"one two\u2014three\u2026four", 9, {"one two\u2014", "three\u2026", "four"}},
        {"a\nb\tc d e f g h", 4, {"a\nb", "c d", "e f", "g h"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PhonemeChunker::chunk(c.text, c.maxLength), c.expected)
            << "«" << c.text << "» / " << c.maxLength;
    }
}

TEST(PhonemeChunkerTests, CountsCharactersNotBytes) {
    std::string decomposed;
    for (int index = 0; index < 10; ++index) {
        decomposed += "e\u0301";
    }
    EXPECT_EQ(PhonemeChunker::chunk(decomposed, 10), Chunks{decomposed});
    // Ten characters of two code points each still fit; the eleventh opens a second chunk.
    EXPECT_EQ(PhonemeChunker::chunk(decomposed + "e\u0301", 10).size(), 2u);
    EXPECT_EQ(PhonemeChunker::chunk("\u0259\u026A\u028A \u0259\u026A\u028A", 4),
              (Chunks{"\u0259\u026A\u028A", "\u0259\u026A\u028A"}));
}

TEST(PhonemeChunkerTests, AnEmptyBoundarySetBreaksAtWhiteSpaceOnly) {
    // Here the comma is no mark, so the first ten characters go out whole.
    EXPECT_EQ(PhonemeChunker::chunk("abcd,efghijkl", 10, {}), (Chunks{"abcd,efghi", "jkl"}));
    EXPECT_EQ(PhonemeChunker::chunk("abc;defghijkl", 10, {";"}), (Chunks{"abc;", "defghijkl"}));
    EXPECT_EQ(PhonemeChunker::chunk("abc,defghijkl", 10, {";"}), (Chunks{"abc,defghi", "jkl"}));
}

TEST(PhonemeChunkerTests, TheDefaultBoundariesAreTheEightMarks) {
    EXPECT_EQ(PhonemeChunker::defaultBoundaryPunctuation(),
              (std::set<std::string>{",", ".", ";", ":", "!", "?", "\u2026", "\u2014"}));
}

} // namespace
} // namespace sonqua
