/*
 * Checks the dictionary reader and the tokenizer against the real IPA dictionary installed on the
 * system, where the other tests use a tiny one made on the spot. Without that dictionary the tests
 * are skipped, so a run without failures does not prove that they ran.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/G2P/Japanese/JapaneseMecabDictionary.h"
#include "Sonqua/G2P/Japanese/JapaneseTokenizer.h"

namespace sonqua {
namespace {

// Debian's compiled IPA dictionary (mecab-ipadic-utf8), which scripts/install-deps installs.
const std::filesystem::path ipadicFolder = "/var/lib/mecab/dic/ipadic-utf8";

class JapaneseIpadicTests : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running. sys.dic stands for the whole folder:
        // if it is there and another file is not, the tests fail instead of being skipped.
        if (!std::filesystem::exists(ipadicFolder / "sys.dic")) {
            GTEST_SKIP() << "mecab-ipadic-utf8 is not installed at " << ipadicFolder;
        }
    }
};

TEST_F(JapaneseIpadicTests, LoadsAndValidatesDebiansDictionary) {
    for (const std::string name : {"sys.dic", "unk.dic", "char.bin", "matrix.bin"}) {
        EXPECT_NO_THROW(JapaneseMecabDictionary::validateAsset(name, ipadicFolder / name)) << name;
    }
    const JapaneseMecabDictionary dictionary(ipadicFolder);
    EXPECT_EQ(dictionary.categoryNames(),
              (std::vector<std::string>{"DEFAULT", "SPACE", "KANJI", "SYMBOL", "NUMERIC", "ALPHA", "HIRAGANA",
                                        "KATAKANA", "KANJINUMERIC", "GREEK", "CYRILLIC"}));
    // The default type is an index into the category names above: 6 is HIRAGANA, 7 is KATAKANA and
    // 3 is SYMBOL.
    EXPECT_EQ(dictionary.charInfo(U'あ').defaultType, 6u);
    EXPECT_EQ(dictionary.charInfo(U'ア').defaultType, 7u);
    EXPECT_EQ(dictionary.charInfo(U'。').defaultType, 3u);
}

TEST_F(JapaneseIpadicTests, SegmentsAsMecabDoes) {
    const JapaneseTokenizer tokenizer(std::make_shared<const JapaneseMecabDictionary>(ipadicFolder));
    // Reduces the words to their surfaces, since the expected lists hold nothing but the
    // segmentation.
    const auto surfaces = [&](const std::string& text) {
        std::vector<std::string> result;
        for (const JapaneseTokenizer::Word& word : tokenizer.tokenize(text)) {
            result.push_back(word.surface);
        }
        return result;
    };
    // What `mecab -d /var/lib/mecab/dic/ipadic-utf8 -O wakati` prints for the same lines.
    EXPECT_EQ(surfaces("すもももももももものうち"),
              (std::vector<std::string>{"すもも", "も", "もも", "も", "もも", "の", "うち"}));
    EXPECT_EQ(surfaces("今日は良い天気ですね。"),
              (std::vector<std::string>{"今日", "は", "良い", "天気", "です", "ね", "。"}));
    EXPECT_EQ(surfaces("私は東京の大学で日本語を勉強しています。"),
              (std::vector<std::string>{"私", "は", "東京", "の", "大学", "で", "日本語", "を", "勉強", "し",
                                        "て", "い", "ます", "。"}));
}

} // namespace
} // namespace sonqua
