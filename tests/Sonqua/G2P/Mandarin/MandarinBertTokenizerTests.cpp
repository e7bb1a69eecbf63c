/*
 * Checks that a BERT vocabulary file is turned into ids and that characters are encoded to a fixed
 * length. The helpers write the given contents to vocab.txt in a temporary folder and load it, so
 * each test states its vocabulary in full. Content without the special tokens ends in a LoadError,
 * whereas an unreadable file ends in a platform::FileError.
 */
#include "Sonqua/G2P/Mandarin/MandarinBertTokenizer.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using Ids = std::vector<std::int32_t>;

class MandarinBertTokenizerTests : public ::testing::Test {
protected:
    MandarinBertTokenizer loaded(const std::string& contents) {
        tamsel::testing::writeFile(file(), contents);
        return MandarinBertTokenizer::load(file());
    }
    // Returns the text of a LoadError, or "loaded" when there was none. A platform::FileError
    // passes through, which is why those cases use EXPECT_THROW instead.
    std::string loadError(const std::string& contents) {
        try {
            loaded(contents);
        } catch (const MandarinBertTokenizer::LoadError& error) {
            return error.what();
        }
        return "loaded";
    }
    std::filesystem::path file() const { return directory_.path() / "vocab.txt"; }

    const tamsel::testing::TemporaryDirectory directory_;
};

TEST_F(MandarinBertTokenizerTests, LineNumbersAreIdsWithLfOrCrLf) {
    for (const std::string& contents : {std::string("[PAD]\n[UNK]\n[CLS]\n[SEP]\n中\n"),
                                        std::string("[PAD]\r\n[UNK]\r\n[CLS]\r\n[SEP]\r\n中\r\n"),
                                        std::string("[PAD]\n[UNK]\n[CLS]\n[SEP]\n中")}) {
        const MandarinBertTokenizer tokenizer = loaded(contents);
        EXPECT_EQ(tokenizer.vocab(), (std::unordered_map<std::string, std::int32_t>{
                                         {"[PAD]", 0}, {"[UNK]", 1}, {"[CLS]", 2}, {"[SEP]", 3}, {"中", 4}}));
        EXPECT_EQ(tokenizer.padId(), 0);
        EXPECT_EQ(tokenizer.unkId(), 1);
        EXPECT_EQ(tokenizer.clsId(), 2);
        EXPECT_EQ(tokenizer.sepId(), 3);
    }
}

TEST_F(MandarinBertTokenizerTests, AnInnerEmptyLineIsTheEmptyTokenAndALaterLineWins) {
    // The empty line takes id 1 and still counts, so [UNK] stands at 2 and again at 5, where the
    // later id replaces the earlier one.
    const MandarinBertTokenizer tokenizer = loaded("[PAD]\n\n[UNK]\n[CLS]\n[SEP]\n[UNK]\n");
    EXPECT_EQ(tokenizer.vocab().at(""), 1);
    EXPECT_EQ(tokenizer.unkId(), 5);
}

TEST_F(MandarinBertTokenizerTests, AVocabWithoutASpecialTokenOrTextFails) {
    EXPECT_EQ(loadError("[PAD]\n[UNK]\n[CLS]\n中\n"), "BERT vocab is missing required special token '[SEP]'");
    EXPECT_EQ(loadError("[PAD]\n[UNK]\n"), "BERT vocab is missing required special token '[CLS]'");
    // A lone newline is not an empty file. All special tokens are absent here, and [CLS] is the
    // first to be reported.
    EXPECT_EQ(loadError("\n"), "BERT vocab is missing required special token '[CLS]'");
    EXPECT_EQ(loadError(""), "BERT vocab at " + file().string() + " is empty");
    // 0xC3 opens a two-byte UTF-8 sequence that the newline breaks off.
    EXPECT_THROW(loaded("[PAD]\n\xc3\n"), platform::FileError);
    EXPECT_THROW(MandarinBertTokenizer::load(directory_.path() / "missing.txt"), platform::FileError);
}

TEST_F(MandarinBertTokenizerTests, EncodesCharactersBetweenClassAndSeparatorPaddedToTheLength) {
    const MandarinBertTokenizer tokenizer = loaded("[PAD]\n[UNK]\n[CLS]\n[SEP]\n中\n国\n");
    const MandarinBertTokenizer::Encoded three = tokenizer.encode({"中", "国", "人"}, 8);
    // 人 is not in the vocabulary and becomes [UNK], id 1. Three characters plus [CLS] and [SEP]
    // fill five places, and [PAD] with mask 0 fills the other three.
    EXPECT_EQ(three.inputIds, (Ids{2, 4, 5, 1, 3, 0, 0, 0}));
    EXPECT_EQ(three.attentionMask, (Ids{1, 1, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(three.tokenTypeIds, Ids(8, 0));
    EXPECT_EQ(three.tokenPositionForChar, (std::vector<int>{1, 2, 3}));

    // Two of the eight places are reserved, so six characters are kept. The rest are cut and get
    // no position, and [SEP] still comes last.
    const MandarinBertTokenizer::Encoded ten = tokenizer.encode(std::vector<std::string>(10, "中"), 8);
    EXPECT_EQ(ten.inputIds, (Ids{2, 4, 4, 4, 4, 4, 4, 3}));
    EXPECT_EQ(ten.attentionMask, Ids(8, 1));
    EXPECT_EQ(ten.tokenPositionForChar, (std::vector<int>{1, 2, 3, 4, 5, 6}));

    // Length 2 has room for [CLS] and [SEP] alone. Length 1 cannot hold even these and throws.
    EXPECT_EQ(tokenizer.encode({"中"}, 2).inputIds, (Ids{2, 3}));
    EXPECT_TRUE(tokenizer.encode({"中"}, 2).tokenPositionForChar.empty());
    EXPECT_THROW(tokenizer.encode({"中"}, 1), std::invalid_argument);
}

} // namespace
} // namespace sonqua
