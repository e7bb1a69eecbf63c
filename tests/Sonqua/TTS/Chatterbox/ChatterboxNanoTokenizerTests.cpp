/*
 * Checks how text becomes token ids, and how the vocabulary, merge and added-token files are read
 * or refused. The fixture writes the three files into a temporary folder and builds a tokenizer
 * from them, so a test changes one input and keeps shared defaults for the rest. Refusals are
 * compared as error text. The punctuation clean-up is a static call and the output capacity plain
 * arithmetic, so neither needs the files.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxNanoTokenizer.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/BPE/Gpt2ByteTable.h"
#include "Sonqua/Shared/ChatterboxNanoOutputCapacity.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxError.h"
#include "tests/Support/ChatterboxAssetFiles.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

class ChatterboxNanoTokenizerTest : public ::testing::Test {
protected:
    // Each call writes all three files under fixed names, replacing those of an earlier call in
    // the same test.
    ChatterboxNanoTokenizer
    load(const std::string& vocab = tamsel::testing::chatterboxNanoVocabJson(),
         const std::string& merges = tamsel::testing::chatterboxNanoMerges(),
         const std::string& added = tamsel::testing::chatterboxNanoAddedTokensJson()) const {
        tamsel::testing::writeFile(folder_.path() / "vocab.json", vocab);
        tamsel::testing::writeFile(folder_.path() / "merges.txt", merges);
        tamsel::testing::writeFile(folder_.path() / "added_tokens.json", added);
        return ChatterboxNanoTokenizer(folder_.path() / "vocab.json", folder_.path() / "merges.txt",
                                       folder_.path() / "added_tokens.json");
    }
    // Errors from building the tokenizer and from validating it both come back as text, and an
    // empty string means that neither step failed. `rows` is the exclusive upper bound for the
    // ids.
    std::string failure(const std::string& vocab, const std::string& added = "{}",
                        std::size_t rows = 100) const {
        try {
            load(vocab, "", added).validate(rows);
        } catch (const ChatterboxError& error) {
            return error.text();
        }
        return {};
    }

    tamsel::testing::TemporaryDirectory folder_;
};

TEST_F(ChatterboxNanoTokenizerTest, GptPreTokensKeepTheirSpaceAndContractions) {
    const ChatterboxNanoTokenizer tokenizer = load();
    // Bytes with no printable character of their own take characters from U+0100 on, in byte
    // order. Space is byte 32 and so becomes U+0120. Byte 173 comes after the 33 bytes 0 to 32 and
    // the 34 bytes 127 to 160, which makes it 256 + 67 = 323, or U+0143.
    EXPECT_EQ(Gpt2ByteTable::shared().character(' '), "\u0120");
    EXPECT_EQ(Gpt2ByteTable::shared().character('a'), "a");
    EXPECT_EQ(Gpt2ByteTable::shared().character(173), "\u0143");
    // "hello", "Ġworld".
    EXPECT_EQ(tokenizer.encode("hello world"), (std::vector<int>{19, 20}));
    // "don", "'t"; the contractions are case-sensitive: "DON", "'", "T".
    EXPECT_EQ(tokenizer.encode("don't"), (std::vector<int>{21, 22}));
    EXPECT_EQ(tokenizer.encode("DON'T"), (std::vector<int>{23, 9, 14}));
    // Two spaces before a word: " " alone, then " word".
    EXPECT_EQ(tokenizer.encode("  word"), (std::vector<int>{4, 25}));
    // An added token splits a word; pieces the vocabulary lacks ("é" as two byte characters) are dropped.
    EXPECT_EQ(tokenizer.encode("ha<x>ld"), (std::vector<int>{0, 15, 40, 2, 7}));
    EXPECT_EQ(tokenizer.encode("h\u00E9"), (std::vector<int>{0}));
    EXPECT_TRUE(tokenizer.encode("").empty());
}

// An unbroken word of 100,000 letters once took minutes, every pair scanned again after each merge.
TEST_F(ChatterboxNanoTokenizerTest, AnUnbrokenWordOfAHundredThousandLettersMergesAsAShortOneDoes) {
    const ChatterboxNanoTokenizer tokenizer = load();
    std::string word;
    for (int stem = 0; stem < 20000; ++stem) {
        word += "hello";
    }
    EXPECT_EQ(tokenizer.encode(word), std::vector<int>(20000, 19));
    // A last "helll" merges to "hell", no token of the vocabulary, which drops out, and "l".
    std::vector<int> expected(20000, 19);
    expected.push_back(2);
    EXPECT_EQ(tokenizer.encode(word + "hell" + "l"), expected);
}

TEST_F(ChatterboxNanoTokenizerTest, CommentsAndBlankLinesMergeNothing) {
    const ChatterboxNanoTokenizer tokenizer =
        load(tamsel::testing::chatterboxNanoVocabJson(), "#version\n\n#h e\n");
    // With no merge rule read, the word stays as its single characters h, e, l, l and o.
    EXPECT_EQ(tokenizer.encode("hello"), (std::vector<int>{0, 1, 2, 2, 3}));
}

TEST_F(ChatterboxNanoTokenizerTest, AddedTokensAreLongestFirstAndEmptyOnesSkipped) {
    const ChatterboxNanoTokenizer tokenizer =
        load(tamsel::testing::chatterboxNanoVocabJson(), "", R"({"<x>": 40, "": 41, "<x>y": 42, "b": 43})");
    // Four entries go in and three remain, as id 41 belongs to the empty string.
    ASSERT_EQ(tokenizer.addedTokens().size(), 3U);
    EXPECT_EQ(tokenizer.addedTokens()[0].content, "<x>y");
    EXPECT_EQ(tokenizer.addedTokens()[2].content, "b");
    // At the first "<" both "<x>" and "<x>y" match, and the longer must win to give 42; taking 40
    // would leave a "y" over.
    EXPECT_EQ(tokenizer.encode("a<x>yb<x>"), (std::vector<int>{15, 42, 43, 40}));
}

TEST_F(ChatterboxNanoTokenizerTest, FilesAndIdsAreChecked) {
    EXPECT_EQ(failure("[]"), "vocab.json: not an object");
    EXPECT_EQ(failure(R"({"a": 1, "x": "2", "y": 1.5})"), "vocab.json: non-integer id for 'x'");
    EXPECT_EQ(failure(R"({"a": 1})", "[1]"), "added_tokens.json: not an object");
    EXPECT_EQ(failure(R"({"a": 1})", R"({"<x>": 1.5})"), "added_tokens.json: non-integer id for '<x>'");
    // The bound itself is out: id 100 fails with 100 rows, and id 9 fails with 9 rows but passes
    // with 10.
    EXPECT_EQ(failure(R"({"a": 100})"), "vocab id 100 for 'a' outside 0..<100");
    EXPECT_EQ(failure(R"({"a": 1})", R"({"<x>": 9})", 9), "added-token id 9 for '<x>' outside 0..<9");
    EXPECT_EQ(failure(R"({"a": 1})", R"({"<x>": 9})", 10), "");
}

TEST_F(ChatterboxNanoTokenizerTest, PunctuationIsNormalisedBeforeEncoding) {
    // Empty text is replaced by a request for text, while blanks alone come back empty. A closing
    // comma or question mark counts as an ending and gains no full stop. Three plain dots stay,
    // where the single ellipsis character turns into a comma.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "You need to add some text for me to talk."},
        {"  \t", ""},
        {"Wait\u2026", "Wait,"},
        {"hello", "Hello."},
        {"\u00E7a va", "\u00C7a va."},
        {"a: b \u2014 \u201Cc\u201D ...", "A, b - \"c\" ..."},
        {"done?", "Done?"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ChatterboxNanoTokenizer::puncNorm(text), expected) << text;
    }
}

TEST(ChatterboxNanoOutputCapacityTest, BudgetsAndBucketsFollowTheCapacity) {
    const ChatterboxNanoOutputCapacity standard = ChatterboxNanoOutputCapacity::standard;
    const ChatterboxNanoOutputCapacity extended = ChatterboxNanoOutputCapacity::extended;
    // The budget is 497 or 997 less the argument, with a floor of 0: 150 leaves 347, and 600 gives
    // 0 rather than -103.
    EXPECT_EQ(standard.generationBudget(0), 497);
    EXPECT_EQ(extended.generationBudget(0), 997);
    EXPECT_EQ(standard.generationBudget(150), 347);
    EXPECT_EQ(extended.generationBudget(150), 847);
    EXPECT_EQ(standard.generationBudget(497), 0);
    EXPECT_EQ(standard.generationBudget(600), 0);
    EXPECT_EQ(extended.generationBudget(997), 0);
    EXPECT_EQ(standard.flowTokenBucket(), 500);
    EXPECT_EQ(standard.melFrameBucket(), 1000);
    EXPECT_EQ(extended.flowTokenBucket(), 1000);
    EXPECT_EQ(extended.melFrameBucket(), 2000);
    EXPECT_EQ(ChatterboxNanoOutputCapacity::fromRawValue("extended"), extended);
    EXPECT_EQ(ChatterboxNanoOutputCapacity::fromRawValue("Extended"), std::nullopt);
    EXPECT_EQ(ChatterboxNanoOutputCapacity::fromRawValue(""), std::nullopt);
    ASSERT_EQ(ChatterboxNanoOutputCapacity::allCases().size(), 2U);
    EXPECT_EQ(ChatterboxNanoOutputCapacity::allCases()[1].rawValue(), "extended");
}

} // namespace
} // namespace sonqua
