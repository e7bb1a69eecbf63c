#include "Sonqua/G2P/Mandarin/MandarinPinyinNormalizer.h"

#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

using Syllable = MandarinPinyinNormalizer::Syllable;

TEST(MandarinPinyinNormalizerTests, ReadsToneMarksOfPrecomposedLettersOnly) {
    struct Case {
        std::string_view text;
        Syllable expected;
    };
    const std::vector<Case> cases{
        {"Hǎo", {"Hao", 3, false}},   // nothing is lower-cased
        {"hao3", {"hao3", 5, false}}, // digits are no tones here
        {"lǘ", {"lv", 2, false}},
        {"lü", {"lv", 5, false}}, // ü without a tone mark
        {"ń", {"n", 2, false}},
        {"ḿ", {"m", 2, false}},
        {"ǹg", {"ng", 4, false}},
        {"xiàn", {"xian", 4, false}},
        {"ǎà", {"aa", 4, false}}, // a later mark overrides an earlier one
        {"", {"", 5, false}},
        {"n\u0304", {"n\u0304", 5, false}}, // a combining macron is no key
        {"a\u030C", {"a\u030C", 5, false}}, // nor is a combining caron on a vowel
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MandarinPinyinNormalizer::normalize(c.text), c.expected) << c.text;
    }
}

TEST(MandarinPinyinNormalizerTests, ParsesDigitFormsAndRejectsTheRest) {
    struct Case {
        std::string_view text;
        std::optional<Syllable> expected;
    };
    const std::vector<Case> cases{
        {"hao3", Syllable{"hao", 3, false}},
        {"LÜ4", Syllable{"lv", 4, false}},
        {"nv3", Syllable{"nv", 3, false}},
        {"ma5", Syllable{"ma", 5, false}},
        {"Zhong1", Syllable{"zhong", 1, false}},
        {"ma0", std::nullopt},
        {"ma6", std::nullopt},
        {"ma", std::nullopt},
        {"2", std::nullopt}, // no base
        {"", std::nullopt},
        {"hǎo3", std::nullopt}, // a tone mark is not a letter a-z
        {"a-b2", std::nullopt},
        {"ma３", std::nullopt},      // the tone is an ASCII digit
        {"ma3\u0301", std::nullopt}, // the last character is a digit with a mark, not a digit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MandarinPinyinNormalizer::parseDigitForm(c.text), c.expected) << c.text;
    }
}

} // namespace
} // namespace sonqua
