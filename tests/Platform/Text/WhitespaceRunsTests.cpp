#include "Platform/Text/WhitespaceRuns.h"

#include <cstddef>
#include <string_view>

#include <gtest/gtest.h>

namespace platform {
namespace {

struct WhitespaceRunCase {
    std::string_view text;
    std::size_t runs;
};

TEST(WhitespaceRunsTests, CountsRunsBetweenUnicodeWhiteSpace) {
    const WhitespaceRunCase cases[] = {
        {"", 0},
        {" \t\n", 0},
        {"  two   words ", 2},
        {"one", 1},
        {"a\u00A0b\u3000c\u2028d", 4}, // no-break, ideographic space and line separator separate
        {"a\u200Bb", 1},               // zero width space is not White_Space
        {"caf\u00E9, na\u00EFve!", 2}, // punctuation belongs to the word
        {"\xFF \xE2\x80", 2},          // ill-formed bytes are not space
    };
    for (const auto& item : cases) {
        EXPECT_EQ(nonWhitespaceRunCount(item.text), item.runs) << "text: «" << item.text << "»";
    }
}

} // namespace
} // namespace platform
