#include "Sonqua/G2P/Mandarin/MandarinBopomofoMap.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Utf8.h"
#include "Sonqua/G2P/Mandarin/MandarinErhua.h"

namespace sonqua {
namespace {

using Syllable = MandarinPinyinNormalizer::Syllable;

TEST(MandarinBopomofoMapTests, SpellsInitialFinalErhuaAndTone) {
    struct Case {
        std::string_view base;
        int tone;
        bool erhua;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"zi", 4, false, "ㄗㄭ4"},  // apical i after z, c, s
        {"shi", 4, false, "ㄕ十4"}, // retroflex i after zh, ch, sh, r
        {"ri", 4, false, "ㄖ十4"},      {"bi", 3, false, "ㄅㄧ3"},
        {"ju", 3, false, "ㄐㄩ3"}, // u after j, q, x is ü
        {"xue", 2, false, "ㄒ月2"},     {"quan", 2, false, "ㄑ元2"},
        {"jun", 1, false, "ㄐ云1"}, // read as ü before un is spelled uen
        {"lv", 4, false, "ㄌㄩ4"},      {"gui", 4, false, "ㄍ为4"},
        {"lun", 2, false, "ㄌ文2"},     {"liu", 2, false, "ㄌ又2"},
        {"zhong", 1, false, "ㄓ中1"}, // two-letter initial before z
        {"wei", 4, false, "为4"},     // y and w spellings without an initial
        {"you", 3, false, "又3"},       {"yu", 2, false, "ㄩ2"},
        {"yi", 1, false, "ㄧ1"},        {"weng", 1, false, "瓮1"},
        {"hua", 1, true, "ㄏ穵ㄦ1"},    {"er", 2, false, "ㄦ2"},
        {"m", 2, false, "ㄇ2"}, // an initial with an empty final
        {"ma", 0, false, "ㄇㄚ"},       {"ma", 6, false, "ㄇㄚ"},
        {"yo", 1, false, std::nullopt}, {"ng", 2, false, std::nullopt},
        {"", 1, false, std::nullopt},   {"", 1, true, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MandarinBopomofoMap::encode(c.base, c.tone, c.erhua), c.expected)
            << c.base << c.tone << (c.erhua ? " erhua" : "");
    }
}

TEST(MandarinBopomofoMapTests, TablesHoldTheVoiceAlphabet) {
    EXPECT_EQ(MandarinBopomofoMap::initialMap().size(), 21u);
    EXPECT_EQ(MandarinBopomofoMap::finalMap().size(), 38u);
    // Every token is one character, so a lexicon can check a token string character by character.
    for (const auto* table : {&MandarinBopomofoMap::initialMap(), &MandarinBopomofoMap::finalMap()}) {
        for (const auto& [pinyin, token] : *table) {
            EXPECT_EQ(platform::codePoints(token).size(), 1u) << pinyin;
        }
    }
    const auto& punctuation = MandarinBopomofoMap::allowedPunctuation();
    EXPECT_EQ(punctuation.size(), 15u);
    for (const char* character : {" ", "\"", "\u2014", "\u2026", "\u201C", "\u201D", ";"}) {
        EXPECT_TRUE(punctuation.contains(character)) << character;
    }
    EXPECT_FALSE(punctuation.contains("\u3002"));
    EXPECT_FALSE(punctuation.contains("'"));
}

std::vector<Syllable> bases(std::initializer_list<std::string_view> bases) {
    std::vector<Syllable> list;
    int tone = 1;
    for (const std::string_view base : bases) {
        list.push_back(Syllable{std::string(base), tone, false});
        tone = tone % 5 + 1;
    }
    return list;
}

TEST(MandarinErhuaTests, FoldsErIntoTheSyllableBefore) {
    struct Case {
        std::vector<Syllable> input;
        std::vector<Syllable> expected;
    };
    const std::vector<Case> cases{
        // The folded "er" takes its tone with it.
        {bases({"hua", "er"}), {{"hua", 1, true}}},
        {bases({"er", "er"}), bases({"er", "er"})},
        {bases({"a", "er", "er"}), {{"a", 1, true}, {"er", 3, false}}},
        {bases({"er"}), bases({"er"})},
        {bases({"", "er"}), bases({"", "er"})},
        {bases({"na", "er", "ma", "er", "er"}), {{"na", 1, true}, {"ma", 3, true}, {"er", 5, false}}},
        {bases({"na", "er", "ma", "er"}), {{"na", 1, true}, {"ma", 3, true}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<Syllable> merged = c.input;
        MandarinErhua::merge(merged);
        EXPECT_EQ(merged, c.expected) << "of " << c.input.size() << " syllables";
    }
}

} // namespace
} // namespace sonqua
