/*
 * Runs the whole Japanese front end, from raw text to phonemes, over a tiny dictionary written to
 * a temporary folder. The test class builds a JapaneseG2P through frontEnd, whose argument
 * replaces the word list, and the tests then compare phoneme strings, tokens or the parsed word
 * set. Text without a result ends in a KokoroAneError, which inputFailure turns into its
 * description, while unusable asset files end in a platform::FileError at construction.
 */
#include "Sonqua/G2P/Japanese/JapaneseG2P.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "tests/Support/JapaneseDictionaryFixture.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using testing::JapaneseDictionaryFixture;

// An exception of another type is not caught here, so it fails the calling test instead of passing
// for "no failure".
std::string inputFailure(const JapaneseG2P& g2p, const std::string& text) {
    try {
        g2p.phonemize(text);
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::inputProcessingFailed);
        return error.description();
    }
    return "no failure";
}

class JapaneseG2PTests : public ::testing::Test {
protected:
    // Each call writes the dictionary into the same folder again, so one test can build several
    // front ends with different word lists.
    JapaneseG2P frontEnd(const std::string& wordList = "すもも\n") {
        JapaneseDictionaryFixture fixture = JapaneseDictionaryFixture::tiny();
        fixture.wordList = wordList;
        fixture.write(directory_.path());
        return JapaneseG2P(directory_.path());
    }

    tamsel::testing::TemporaryDirectory directory_;
};

TEST_F(JapaneseG2PTests, PhonemizesWordsNumbersAndPunctuation) {
    const JapaneseG2P g2p = frontEnd();
    EXPECT_EQ(g2p.phonemize(" すもも もも "), "sɨmomo momo");
    EXPECT_EQ(g2p.phonemize("東京「すもも」"), "toːkʲoː “sɨmomo”");
    EXPECT_EQ(g2p.phonemize("ﾃﾞｰﾀ"), "deːta");
    EXPECT_EQ(g2p.phonemize("3"), "saɴ");
    EXPECT_EQ(g2p.phonemize("すもも。Tokyo"), "sɨmomo. Tokyo");
    // Brackets read as parentheses come out as guillemets.
    EXPECT_EQ(g2p.phonemize("（すもも）"), "«sɨmomo»");
}

TEST_F(JapaneseG2PTests, EmptyInputAndEmptyOutputFail) {
    const JapaneseG2P g2p = frontEnd();
    EXPECT_EQ(inputFailure(g2p, "  \n"),
              "KokoroAne input processing failed: Japanese G2P received empty text.");
    // The message quotes the text as it was given, with its leading space and newline.
    EXPECT_EQ(inputFailure(g2p, " 漢\n"),
              "KokoroAne input processing failed: Japanese G2P produced no phonemes for ' 漢\n'.");
}

TEST_F(JapaneseG2PTests, WordListsReadAlikeWhateverTheirLineEnds) {
    const JapaneseWordSet unix = frontEnd("すもも\nもも\n\n  うち\t\n").dictionaryWords();
    const JapaneseWordSet windows = frontEnd("すもも\r\nもも\r\n\r\n  うち\t\r\n").dictionaryWords();
    EXPECT_EQ(unix.words(), (std::unordered_set<std::string>{"すもも", "もも", "うち"}));
    EXPECT_EQ(windows.words(), unix.words());
    EXPECT_EQ(frontEnd("a\u2028b\u0085c\vd\fe\rf").dictionaryWords().words(),
              (std::unordered_set<std::string>{"a", "b", "c", "d", "e", "f"}));
    // A line holding a space is trimmed to the empty word and kept, unlike the fully empty lines
    // above, which add nothing.
    EXPECT_EQ(frontEnd(" \n").dictionaryWords().words(), (std::unordered_set<std::string>{""}));
}

TEST_F(JapaneseG2PTests, ListedWordsJoinTheirTokens) {
    // すもも and も are listed together: the run is read as one word, so the glottal-stop and space
    // rules see it whole.
    EXPECT_EQ(frontEnd("ももの\n").phonemize("もものうち"), "momono ɯʨi");
}

TEST_F(JapaneseG2PTests, TokensAreTheWordsOfTheNormalisedText) {
    const JapaneseG2P g2p = frontEnd();
    // The digit is spelled out before tokenizing, so the second surface is さん and not 3.
    const std::vector<JapaneseTokenizer::Word> words = g2p.tokens("すもも3");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].surface, "すもも");
    EXPECT_EQ(words[1].surface, "さん");
}

TEST_F(JapaneseG2PTests, MissingOrUnreadableFilesBuildNothing) {
    JapaneseDictionaryFixture::tiny().write(directory_.path());
    std::filesystem::remove(directory_.path() / "matrix.bin");
    EXPECT_THROW(JapaneseG2P{directory_.path()}, platform::FileError);
    // Writing the fixture again restores matrix.bin, which leaves the word list as the sole cause
    // of the next failure.
    JapaneseDictionaryFixture::tiny().write(directory_.path());
    std::filesystem::remove(directory_.path() / "ja_words.txt");
    EXPECT_THROW(JapaneseG2P{directory_.path()}, platform::FileError);
    // The byte 0xFF occurs nowhere in valid UTF-8, so this list exists but cannot be read as text.
    std::ofstream(directory_.path() / "ja_words.txt", std::ios::binary) << "すもも\n\xFF\n";
    EXPECT_THROW(JapaneseG2P{directory_.path()}, platform::FileError);
}

} // namespace
} // namespace sonqua
