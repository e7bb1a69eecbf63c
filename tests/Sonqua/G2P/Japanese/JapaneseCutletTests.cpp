/*
 * Tests the steps that turn Japanese text into phonemes, each by its own function. Text is
 * normalised, words with a reading are converted kana by kana, neighbouring words found in a word
 * set are joined, and each resulting token carries a flag for the space after it. A last pass
 * closes the gaps around glottal stops. Most tests are tables of input and expected output; the
 * rest compare token lists.
 */
#include "Sonqua/G2P/Japanese/JapaneseCutlet.h"

#include <gtest/gtest.h>

#include "Sonqua/G2P/Japanese/JapaneseWordSet.h"
#include "tests/textnorm/CaseTable.h"

namespace sonqua {
namespace {

using textnorm::testing::expect_cases;
using CutletToken = JapaneseCutlet::Token;

// Between digits a wave dash is read as the word から, and each number is written out with a space
// before it. Elsewhere the two dash characters part ways: 〜 stays, while the full-width ～ becomes
// an ASCII tilde.
TEST(JapaneseCutletTests, NormalizeReadsNumbersAndWaveDashes) {
    expect_cases([](std::string_view text) { return JapaneseCutlet::normalize(text); },
                 {
                     {"3～5", " さんから ご"},
                     {"3〜5", " さんから ご"},
                     {"〜a", "〜a"},
                     {"～a", "~a"},
                     {"ㇷ", "フ"},
                     {"ㇰㇿ", "クロ"},
                     {"１２", " じゅうに"},
                     {"1,000", " いち, ゼロ"},
                     {"すもも", "すもも"},
                     {"ﾃﾞｰﾀ", "データ"},
                     {"", ""},
                 });
}

// A half-width kana and its separate voicing mark merge into one character, as ｶﾞ becomes ガ.
// Full-width letters and digits are left alone, and ～ changes to 〜 when a digit follows, half or
// full width, but not before a letter.
TEST(JapaneseCutletTests, FoldingComposesOnlyHalfWidthForms) {
    expect_cases([](std::string_view text) { return JapaneseCutlet::foldingHalfWidthForms(text); },
                 {
                     {"ﾃﾞｰﾀ", "データ"},
                     {"ｶﾞ", "ガ"},
                     {"～１", "〜１"},
                     {"～5", "〜5"},
                     {"～a", "～a"},
                     {"ＡＢ１", "ＡＢ１"},
                     {"ｱ～", "ア～"},
                     {"", ""},
                 });
}

TEST(JapaneseCutletTests, KatakanaBecomesHiraganaButForTheMarksOutsideTheBlock) {
    // ヷ, the long vowel mark and the iteration mark pass through unchanged, so later steps must be
    // able to read them as they are.
    EXPECT_EQ(JapaneseCutlet::katakanaToHiragana("ァカヶヷーヽ"), "ぁかゖヷーヽ");
}

TEST(JapaneseCutletTests, ReadingsMapKanaByKana) {
    expect_cases(
        [](std::string_view hira) {
            // The fields are the written form, the reading and the category. With category 6 the
            // reading decides the result, so 語 itself has no effect on it.
            return JapaneseCutlet::romajiWord({"語", std::string(hira), 6});
        },
        {
            {"きゃ", "kʲa"},     {"みぇ", "mʲe"},      {"かった", "kaʔta"},
            {"あっ", "aʔ"},      {"かー", "kaː"},      {"さんぱ", "sampa"},
            {"さんか", "saŋka"}, {"さんに", "saɲɲi"},  {"さんちゃ", "saɲʨa"},
            {"さんじ", "saɲʥi"}, {"さんた", "santa"},  {"さんあ", "saɴa"},
            {"さん", "saɴ"},     {"こゝろ", "kokoɾo"}, {"すゞ", "sɨzɨ"},
            {"ゞ", ""},          {"ゝ", ""},           {"々", ""},
            {"ゔょ", "bʲo"},     {"ぢ", "ʥi"},
        });
}

// Without a reading, ASCII text passes through and kanji give nothing. In category 3 each symbol
// is mapped by itself, and one with no counterpart, such as ☆, is dropped.
TEST(JapaneseCutletTests, WordsOfOtherCategoriesAreSymbolsAsciiOrNothing) {
    EXPECT_EQ(JapaneseCutlet::romajiWord({"漢字", "", 2}), "");
    EXPECT_EQ(JapaneseCutlet::romajiWord({"Tokyo", "", 2}), "Tokyo");
    EXPECT_EQ(JapaneseCutlet::romajiWord({"", "", 2}), "");
    EXPECT_EQ(JapaneseCutlet::romajiWord({"「。☆", "", 3}), "“.☆");
}

TEST(JapaneseCutletTests, PunctuationDecidesTheSpaces) {
    const JapaneseWordSet none;
    // The flag asks for a space after the token. An opening mark clears its own flag, and a
    // closing mark or full stop clears that of the token before it, so the text reads: a “i” ɯ.
    EXPECT_EQ(JapaneseCutlet::romajiTokens({{"あ", "あ", 6},
                                            {"「", "「", 3},
                                            {"い", "い", 6},
                                            {"」", "」", 3},
                                            {"う", "う", 6},
                                            {"。", "。", 3}},
                                           none),
              (std::vector<CutletToken>{
                  {"a", true}, {"“", false}, {"i", false}, {"”", true}, {"ɯ", false}, {".", true}}));
    // The middle dot becomes a space itself and so asks for no further one.
    EXPECT_EQ(JapaneseCutlet::romajiTokens(
                  {{"（", "（", 3}, {"あ", "あ", 6}, {"）", "）", 3}, {"・", "・", 3}}, none),
              (std::vector<CutletToken>{{"(", false}, {"a", false}, {")", true}, {" ", false}}));
}

TEST(JapaneseCutletTests, ListedRunsOfOneCategoryAreJoinedLongestFirst) {
    // Both "あい" and "あいう" match at the start, and the longer one wins. That uses up う, so "いう" is
    // never tried from the second word, and え is left on its own.
    const JapaneseWordSet words(std::unordered_set<std::string>{"あい", "あいう", "いう"});
    EXPECT_EQ(JapaneseCutlet::romajiTokens(
                  {{"あ", "あ", 6}, {"い", "い", 6}, {"う", "う", 6}, {"え", "え", 6}}, words),
              (std::vector<CutletToken>{{"aiɯ", true}, {"e", true}}));
    // A run stops at a change of category.
    EXPECT_EQ(JapaneseCutlet::romajiTokens({{"あ", "あ", 6}, {"い", "い", 3}, {"う", "う", 6}}, words),
              (std::vector<CutletToken>{{"a", true}, {"i", true}, {"ɯ", true}}));
}

TEST(JapaneseCutletTests, GlottalStopsAttachToTheirNeighbours) {
    // Spaces on both sides are normally removed, but one after a full stop, before an opening
    // quote or at the very start of the text stays.
    expect_cases([](std::string_view text) { return JapaneseCutlet::removingSpacesAroundGlottalStop(text); },
                 {
                     {"a ʔ b", "aʔb"},
                     {"a. ʔ b", "a. ʔb"},
                     {"aʔ “b", "aʔ “b"},
                     {"aʔ ", "aʔ"},
                     {" ʔa", " ʔa"},
                     {"a b", "a b"},
                 });
}

} // namespace
} // namespace sonqua
