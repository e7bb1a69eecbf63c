#include "Sonqua/Vocabulary/BaseWordAlignment.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

using Range = UTF8Range;

// The text of each aligned word's range, or nothing.
std::vector<std::optional<std::string>> alignedTexts(std::string_view text,
                                                     const std::vector<std::string>& words) {
    std::vector<std::optional<std::string>> texts;
    for (const auto& range : BaseWordAlignment::alignBaseWordsToUTF8Ranges(text, words)) {
        texts.push_back(range ? std::optional<std::string>(
                                    text.substr(range->lowerBound, range->upperBound - range->lowerBound))
                              : std::nullopt);
    }
    return texts;
}

// One word of the text alone, to see what its lexical range keeps.
std::optional<std::string> lexicalText(std::string_view word) {
    return alignedTexts(word, {std::string(word)}).front();
}

TEST(RescorerRangesTests, WordRangesDropWrappersAndSentencePunctuation) {
    const std::string text = "He said “Hello,” then left";
    EXPECT_EQ(BaseWordAlignment::alignBaseWordsToUTF8Ranges(text, {"He", "said", "“Hello,”", "then", "left"}),
              (std::vector<std::optional<Range>>{Range{0, 2}, Range{3, 7}, Range{11, 16}, Range{21, 25},
                                                 Range{26, 30}}));

    const std::vector<std::pair<std::string_view, std::optional<std::string>>> cases{
        {"done!", std::nullopt},
        {"what?", std::nullopt},
        {"ratio:", std::nullopt},
        {"(note)", std::nullopt},
        {"A+", "A+"},
        {"$5", "$5"},
        {"5€", "5€"},
        {"node.js.", "node.js"},
        {"word.”", "word"},
        {"word”.", "word"},
        {"«mot»", "mot"},
        {"「東京」。", "東京"},
        {"\"\"", std::nullopt},
        {"...", std::nullopt},
        {"#tag", "#tag"},
        {"rock'n'roll’", "rock'n'roll’"},
        // A symbol may carry marks; a mark alone is no safe end.
        {"+\u0301", "+\u0301"},
        {"\u0301", std::nullopt},
        {"x\u037E", "x"}, // Greek question mark: canonically a semicolon
    };
    for (const auto& [word, kept] : cases) {
        EXPECT_EQ(lexicalText(word), kept) << word;
    }
}

TEST(RescorerRangesTests, WordsAlignOnlyOneWay) {
    using Texts = std::vector<std::optional<std::string>>;
    EXPECT_EQ(alignedTexts("the, the", {"the", "the"}), (Texts{"the", "the"}));
    // The tail holds a word the list lacks.
    EXPECT_EQ(alignedTexts("the the", {"the"}), (Texts{std::nullopt}));
    // Two placements: ambiguous.
    EXPECT_EQ(alignedTexts("- -", {"-"}), (Texts{std::nullopt}));
    // A gap holding a letter skips a word of the text.
    EXPECT_EQ(alignedTexts("a b c", {"a", "c"}), (Texts{std::nullopt, std::nullopt}));
    EXPECT_EQ(alignedTexts("one two", {"one", "three"}), (Texts{std::nullopt, std::nullopt}));
    EXPECT_EQ(alignedTexts("one two", {"one", ""}), (Texts{std::nullopt, std::nullopt}));
    EXPECT_EQ(alignedTexts("one two", {}), Texts{});
    // Overlapping occurrences are tried: "aa" placed at 0 and at 1 of "aaa" leaves a letter either way.
    EXPECT_EQ(alignedTexts("aaa", {"aa"}), (Texts{std::nullopt}));
    EXPECT_EQ(alignedTexts("aa a", {"a", "a", "a"}), (Texts{"a", "a", "a"}));
    // Case-sensitive and without normalization.
    EXPECT_EQ(alignedTexts("Hello", {"hello"}), (Texts{std::nullopt}));
    EXPECT_EQ(alignedTexts("cafe\u0301", {"café"}), (Texts{std::nullopt}));
}

TEST(RescorerRangesTests, ManyPlacementsThatAllFailEndQuickly) {
    // Forty dashes placed among eighty, followed by a word the text lacks: every placement fails.
    std::string text;
    std::vector<std::string> words(40, "-");
    for (int i = 0; i < 80; ++i) {
        text += "- ";
    }
    words.emplace_back("x");
    EXPECT_EQ(BaseWordAlignment::alignBaseWordsToUTF8Ranges(text, words),
              std::vector<std::optional<Range>>(words.size()));
}

TEST(RescorerRangesTests, SubstringsOnCharacterBoundariesOnly) {
    const std::string text = "a\u00E9b"; // a, é (two bytes), b
    struct Case {
        Range range;
        std::optional<std::string_view> substring;
    };
    const std::vector<Case> cases{
        {{0, 4}, text},          {{1, 3}, "\u00E9"},     {{2, 4}, std::nullopt}, // splits é
        {{0, 5}, std::nullopt},                                                  // past the end
        {{-1, 1}, std::nullopt}, {{3, 1}, std::nullopt}, {{3, 3}, ""},           {{4, 4}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BaseWordAlignment::substring(text, c.range), c.substring)
            << c.range.lowerBound << ".." << c.range.upperBound;
    }
    // A combining mark belongs to the character before it.
    EXPECT_EQ(BaseWordAlignment::substring("e\u0301x", Range{0, 1}), std::nullopt);
    EXPECT_EQ(BaseWordAlignment::substring("", Range{0, 0}), "");
}

} // namespace
} // namespace sonqua
