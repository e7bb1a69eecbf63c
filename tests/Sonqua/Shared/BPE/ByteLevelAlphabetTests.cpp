/*
 * Checks the table that gives a byte its own visible character, and the splitting of text into
 * such characters.
 */
#include "Sonqua/Shared/BPE/ByteLevelAlphabet.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

TEST(ByteLevelAlphabetTest, PrintableBytesKeepTheirCodePointAndTheRestCountFromU0100) {
    const auto& table = ByteLevelAlphabet::characters();
    struct Case {
        int byte;
        const char* character;
    };
    // Bytes 0 to 32 and 127 to 160 are 67 bytes that take U+0100 to U+0142, so 173 is next with
    // U+0143.
    const std::vector<Case> cases{
        {0, "\u0100"},   {32, "\u0120"},  {33, "!"},       {126, "~"},      {127, "\u0121"}, {160, "\u0142"},
        {161, "\u00a1"}, {172, "\u00ac"}, {173, "\u0143"}, {174, "\u00ae"}, {255, "\u00ff"},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(table[entry.byte], entry.character) << entry.byte;
    }
    // No two bytes share a character, so the mapping can be reversed.
    EXPECT_EQ(std::set<std::string>(table.begin(), table.end()).size(), 256U);
}

TEST(ByteLevelAlphabetTest, SymbolsAreOnePerUtf8Byte) {
    EXPECT_EQ(ByteLevelAlphabet::symbols(" h\u00e9"),
              (std::vector<std::string>{"\u0120", "h", "\u00c3", "\u00a9"}));
    EXPECT_TRUE(ByteLevelAlphabet::symbols("").empty());
}

} // namespace
} // namespace sonqua
