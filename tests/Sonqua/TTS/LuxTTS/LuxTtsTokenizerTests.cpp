/*
 * Checks how a tokens.txt vocabulary is parsed and how phoneme text is turned into ids. Tests
 * write their contents to a file in a temporary folder and build a tokenizer from it; a load that
 * fails is turned into its description, so whole messages are compared. Scalars without an id are
 * left out of the result and reported in the log, which is captured and filtered down to the
 * tokenizer's own category.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsError.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsTokenizer.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

class LuxTtsTokenizerTest : public ::testing::Test {
protected:
    // Each call writes the same tokens.txt, so a second call within a test replaces the contents
    // of the first.
    LuxTtsTokenizer tokenizerOf(const std::string& contents) {
        const auto file = folder_.path() / "tokens.txt";
        tamsel::testing::writeFile(file, contents);
        return LuxTtsTokenizer(file);
    }

    // The description of the tokenizer failure reading `contents` gives.
    std::string failureOf(const std::string& contents) {
        try {
            tokenizerOf(contents);
        } catch (const LuxTtsError& error) {
            EXPECT_EQ(error.errorCase(), LuxTtsError::Case::tokenizerFailed);
            return error.description();
        }
        // Reached when the contents load without an error: the comparison with the expected
        // message then fails and shows this text.
        return "no failure";
    }

    tamsel::testing::TemporaryDirectory folder_;
};

std::vector<std::string> luxTtsTokenizerMessages(const platform::LogCapture& log) {
    std::vector<std::string> messages;
    for (const auto& entry : log.entries()) {
        if (entry.category == "LuxTtsTokenizer") {
            messages.push_back(entry.message);
        }
    }
    return messages;
}

TEST_F(LuxTtsTokenizerTest, ReadsTokensWithSignedIdsAndThePadToken) {
    const LuxTtsTokenizer single = tokenizerOf("_\t0");
    EXPECT_EQ(single.vocabSize(), 1u);
    EXPECT_EQ(single.padId(), 0);

    // Empty lines are skipped, ids need not be dense or ordered, two tokens may share one, and a token may
    // be a space.
    const LuxTtsTokenizer tokenizer = tokenizerOf("a\t+7\n\nb\t-3\n_\t12\n \t7\n");
    EXPECT_EQ(tokenizer.tokenToId(),
              (std::unordered_map<std::string, std::int64_t>{{"a", 7}, {"b", -3}, {"_", 12}, {" ", 7}}));
    EXPECT_EQ(tokenizer.padId(), 12);
}

TEST_F(LuxTtsTokenizerTest, FailsOnTheFirstLineThatIsNotATokenATabAndADecimalId) {
    const std::string prefix = "LuxTTS tokenizer failure: ";
    EXPECT_EQ(failureOf("_\t0\nnotab\n"), prefix + "malformed tokens.txt line: notab");
    EXPECT_EQ(failureOf("_\t0\na\t\n"), prefix + "malformed tokens.txt line: a\t");
    EXPECT_EQ(failureOf("a\t1x\n_\t0\n"), prefix + "malformed tokens.txt line: a\t1x");
    EXPECT_EQ(failureOf("a\t 1\n_\t0\n"), prefix + "malformed tokens.txt line: a\t 1");
    // Twenty nines exceed the largest signed 64-bit value; the line is rejected as malformed, not
    // wrapped or clamped.
    EXPECT_EQ(failureOf("_\t99999999999999999999\n"),
              prefix + "malformed tokens.txt line: _\t99999999999999999999");
    // A carriage return joins its line feed into one character, so CR LF ends no line.
    EXPECT_EQ(failureOf("_\t0\r\na\t1\r\n"), prefix + "malformed tokens.txt line: _\t0\r\na\t1\r\n");
    // Two tokens may share an id, but a token listed twice is refused, here with ids 1 and 2.
    EXPECT_EQ(failureOf("_\t0\na\t1\na\t2\n"), prefix + "duplicate token: a");
    EXPECT_EQ(failureOf("a\t0\nb\t1\n"), prefix + "tokens.txt has no pad token '_'");
    EXPECT_EQ(failureOf(""), prefix + "tokens.txt has no pad token '_'");
}

TEST_F(LuxTtsTokenizerTest, AFileThatCannotBeReadFailsNamingItsPath) {
    const auto missing = folder_.path() / "missing" / "tokens.txt";
    try {
        LuxTtsTokenizer tokenizer(missing);
        FAIL() << "read a missing file";
    } catch (const LuxTtsError& error) {
        EXPECT_EQ(error.description(), "LuxTTS tokenizer failure: cannot read " + missing.string() +
                                           ": No such file or directory");
    }
    // The byte 0xFF never occurs in UTF-8, so this is reported as an unreadable file and not as a
    // malformed line.
    EXPECT_EQ(failureOf("_\t0\n\xff\t1\n"), "LuxTTS tokenizer failure: cannot read " +
                                                (folder_.path() / "tokens.txt").string() +
                                                ": the file is not UTF-8 text");
}

TEST_F(LuxTtsTokenizerTest, MapsEachScalarAndNamesTheUnknownOnesOnceInSortedOrder) {
    const LuxTtsTokenizer tokenizer = tokenizerOf("_\t0\nh\t1\nˈ\t2\nə\t3\n\u0303\t4\n");
    const platform::LogCapture log;
    // "ə̃" is one character but two scalars, two tokens.
    EXPECT_EQ(tokenizer.tokenIds("bhˈaəb\u0303a"), (std::vector<std::int64_t>{1, 2, 3, 4}));
    // Both letters occur twice in the input and b comes first, yet the message names each once, a
    // before b.
    EXPECT_EQ(luxTtsTokenizerMessages(log), std::vector<std::string>{"Skipped OOV phoneme tokens: a b"});

    EXPECT_TRUE(tokenizer.tokenIds(std::string_view()).empty());
    // Given a vector, the tokenizer looks up each element whole: "hə" has no entry of its own and
    // is dropped, although h and ə both have one.
    EXPECT_EQ(tokenizer.tokenIds(std::vector<std::string>{"h", "hə", "ə", "zz"}),
              (std::vector<std::int64_t>{1, 3}));
    // The unknown elements "hə" and "zz" add no message; the one counted comes from the scalar
    // call above.
    EXPECT_EQ(luxTtsTokenizerMessages(log).size(), 1u);
}

} // namespace
} // namespace sonqua
