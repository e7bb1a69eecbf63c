/*
 * Checks how the tokenizer picks the cheapest path of words through a text. Most tests change one
 * thing in the tiny fixture (word costs, connection costs or a character category), build a
 * tokenizer from it and see which path wins. Words from the dictionary and unknown words made from
 * category templates compete on the same path costs. The fixture is read when tokenizerOver is
 * called, so later changes to it need a new tokenizer.
 */
#include "Sonqua/G2P/Japanese/JapaneseTokenizer.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/JapaneseDictionaryFixture.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using testing::JapaneseDictionaryFixture;
using TokenizerWord = JapaneseTokenizer::Word;

// The temporary folder is deleted on return, while the tokenizer keeps the dictionary alive
// through the shared pointer.
JapaneseTokenizer tokenizerOver(const JapaneseDictionaryFixture& fixture) {
    tamsel::testing::TemporaryDirectory directory;
    fixture.write(directory.path());
    // The files are mapped: the folder may go.
    return JapaneseTokenizer(std::make_shared<const JapaneseMecabDictionary>(directory.path()));
}

std::vector<std::string> surfaces(const std::vector<TokenizerWord>& words) {
    std::vector<std::string> result;
    for (const TokenizerWord& word : words) {
        result.push_back(word.surface);
    }
    return result;
}

TEST(JapaneseTokenizerTests, WhiteSpaceMakesNoWords) {
    const JapaneseTokenizer tokenizer = tokenizerOver(JapaneseDictionaryFixture::tiny());
    EXPECT_TRUE(tokenizer.tokenize("").empty());
    // The ideographic space U+3000 counts as white space like the ASCII one.
    EXPECT_TRUE(tokenizer.tokenize("\u3000 ").empty());

    const std::vector<TokenizerWord> words = tokenizer.tokenize(" すもも \u3000 もも ");
    EXPECT_EQ(words, (std::vector<TokenizerWord>{{"すもも", "スモモ", "スモモ", 6, false},
                                                 {"もも", "モモ", "モモ", 6, false}}));
}

TEST(JapaneseTokenizerTests, TheSuccessorOfSpacesConnectsToTheWordsBeforeThem) {
    JapaneseDictionaryFixture fixture = JapaneseDictionaryFixture::tiny();
    // The second もも is cheaper on its own, but dear behind a noun (right id 1 to left id 2).
    fixture.words.push_back({"もも", 2, 2, 50, "名詞,after-particle,"});
    fixture.words[1].feature = "名詞,after-noun,";
    // The cost of right id r before left id l is at index r + 3 × l, so the 5000 at index 7
    // belongs to right id 1 before left id 2.
    fixture.costs = {0, 0, 0, 0, 0, 0, 0, 5000, 0};
    const JapaneseTokenizer tokenizer = tokenizerOver(fixture);
    const std::vector<TokenizerWord> words = tokenizer.tokenize("すもも  もも");
    ASSERT_EQ(surfaces(words), (std::vector<std::string>{"すもも", "もも"}));
    // Had the spaces cut the connection to すもも, the word with cost 50 would have won.
    EXPECT_EQ(words[1].pron, "after-noun");
}

TEST(JapaneseTokenizerTests, InvokeMakesUnknownWordsBesideDictionaryMatches) {
    JapaneseDictionaryFixture fixture = JapaneseDictionaryFixture::tiny();
    fixture.category(JapaneseDictionaryFixture::hiragana).group = true;
    // The low cost lets the unknown word win as soon as it is offered at all. Until invoke is set,
    // the dictionary match keeps it from being made.
    fixture.unknownWords[JapaneseDictionaryFixture::hiragana].cost = 10;

    EXPECT_EQ(tokenizerOver(fixture).tokenize("もも"),
              (std::vector<TokenizerWord>{{"もも", "モモ", "モモ", 6, false}}));
    fixture.category(JapaneseDictionaryFixture::hiragana).invoke = true;
    EXPECT_EQ(tokenizerOver(fixture).tokenize("もも"),
              (std::vector<TokenizerWord>{{"もも", "", "", 6, true}}));
}

TEST(JapaneseTokenizerTests, UnknownWordsSpanTheirCategorysRunOrUpToItsLength) {
    JapaneseDictionaryFixture fixture = JapaneseDictionaryFixture::tiny();
    // Two templates: every length is offered once for each.
    fixture.unknownWords.push_back({"KATAKANA", 0, 0, 1000, "未知語,*,*"});
    // The values after the name are invoke, group and length. Grouping with length 0 offers the
    // whole run as one word.
    fixture.category(JapaneseDictionaryFixture::katakana) = {"KATAKANA", false, true, 0};
    EXPECT_EQ(surfaces(tokenizerOver(fixture).tokenize("アイウエオ")),
              (std::vector<std::string>{"アイウエオ"}));

    // Lengths 1 and 2; of the paths of three words, the earliest made at each ending wins.
    fixture.category(JapaneseDictionaryFixture::katakana) = {"KATAKANA", false, false, 2};
    // Five characters need at least three words of length 1 or 2. Both エオ and オ end such a path,
    // and エオ starts earlier, so it was made first. The same holds for イウ against ウ at the third
    // character, which leaves ア in front.
    EXPECT_EQ(surfaces(tokenizerOver(fixture).tokenize("アイウエオ")),
              (std::vector<std::string>{"ア", "イウ", "エオ"}));
    // A character of another category ends the run.
    EXPECT_EQ(surfaces(tokenizerOver(fixture).tokenize("アaイ")),
              (std::vector<std::string>{"ア", "a", "イ"}));
}

TEST(JapaneseTokenizerTests, ContextIdsOutsideTheMatrixCostNothing) {
    JapaneseDictionaryFixture fixture = JapaneseDictionaryFixture::tiny();
    fixture.costs = std::vector<std::int16_t>(9, 1000);
    // The cheaper word pays to connect; the dearer one's right id is past the matrix.
    fixture.words = {{"すもも", 1, 1, 50, "名詞,inside,"},
                     {"すもも", 1, 5, 100, "名詞,outside,"},
                     {"の", 2, 2, 0, "助詞,ノ,ノ"}};
    const JapaneseTokenizer tokenizer = tokenizerOver(fixture);
    // Both words pay 1000 to connect to the start. The inner one pays 1000 again towards the end,
    // 2050 in total, while right id 5 lies outside the 3×3 matrix and adds nothing, which gives
    // 1100.
    EXPECT_EQ(tokenizer.tokenize("すもも")[0].pron, "outside");
    EXPECT_EQ(tokenizer.tokenize("すももの")[0].pron, "outside");
}

TEST(JapaneseTokenizerTests, OfEqualPathsTheFirstMadeWins) {
    JapaneseDictionaryFixture fixture = JapaneseDictionaryFixture::tiny();
    fixture.words = {{"すもも", 1, 1, 100, "名詞,first,"}, {"すもも", 1, 1, 100, "名詞,second,"}};
    EXPECT_EQ(tokenizerOver(fixture).tokenize("すもも")[0].pron, "first");
}

TEST(JapaneseTokenizerTests, AnUnreachableEndGivesNothing) {
    JapaneseDictionaryFixture fixture = JapaneseDictionaryFixture::tiny();
    // No template for kanji: 漢 makes no node.
    fixture.unknownWords.erase(fixture.unknownWords.begin() + JapaneseDictionaryFixture::kanji);
    const JapaneseTokenizer tokenizer = tokenizerOver(fixture);
    // One character that cannot be covered empties the whole result, including the すもも before it.
    EXPECT_TRUE(tokenizer.tokenize("すもも漢").empty());
    EXPECT_EQ(tokenizer.tokenize("東京"),
              (std::vector<TokenizerWord>{{"東京", "トーキョー", "トウキョウ", 2, false}}));
}

} // namespace
} // namespace sonqua
