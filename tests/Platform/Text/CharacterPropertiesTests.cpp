#include "Platform/Text/CharacterProperties.h"

#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

struct CharacterCase {
    std::string_view character;
    bool letter;
    bool number;
    bool uppercase = false;
};

TEST(CharacterPropertiesTest, ACharactersFirstScalarDecidesItsProperties) {
    // clang-format off
    const std::vector<CharacterCase> cases{
        {"a", true, false},
        {"e\u0301", true, false},
        {"\u00E9", true, false},
        {"J", true, false, true},
        {"\u00C9", true, false, true},
        {"E\u0301", true, false, true},
        {"\u56DB", true, true},    // the CJK ideograph four is both
        {"\u2163", true, true, true}, // Roman numeral four
        {"7", false, true},
        {"\u00B2", false, true},   // superscript two
        {"\u00BD", false, true},   // one half
        {"\u0663", false, true},   // Arabic-Indic three
        {"_", false, false},
        {"!", false, false},
        {"\u0301", false, false},  // a lone combining mark
        {"\xC3", false, false},    // an ill-formed byte
        {"", false, false},
    };
    // clang-format on
    for (const CharacterCase& item : cases) {
        EXPECT_EQ(characterIsLetter(item.character), item.letter) << item.character;
        EXPECT_EQ(characterIsNumber(item.character), item.number) << item.character;
        EXPECT_EQ(characterIsUppercase(item.character), item.uppercase) << item.character;
    }
}

} // namespace
} // namespace platform
