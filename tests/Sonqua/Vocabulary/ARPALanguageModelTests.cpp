/*
 * Checks how ARPALanguageModel reads an ARPA n-gram file and how it scores words with the result.
 * The fixture writes a text into a temporary directory and loads it from there, so file reading,
 * line splitting and parsing are tested together. The base-10 logs of the file are expected back
 * as natural logs, multiplied by 2.3025851. The parsing tests compare the unigram and bigram maps,
 * and the scoring test goes through score.
 */
#include "Sonqua/Vocabulary/ARPALanguageModel.h"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using Entry = ARPALanguageModel::Entry;

class ARPALanguageModelTest : public ::testing::Test {
protected:
    ARPALanguageModel load(const std::string& text) {
        const auto file = directory_.path() / "model.arpa";
        tamsel::testing::writeFile(file, text);
        return ARPALanguageModel::load(file);
    }

    tamsel::testing::TemporaryDirectory directory_;
};

TEST_F(ARPALanguageModelTest, UnigramsAndBigramsInNaturalLogs) {
    // Fields may be parted by tabs or by several spaces, and a carriage return at the end of a
    // line is dropped. The 3-gram section adds nothing to the two maps, and "z" after "\end\" must
    // not show up among the unigrams.
    const ARPALanguageModel model = load("\\data\\\n"
                                         "ngram 1=3\n"
                                         "ngram 2=2\n"
                                         "\n"
                                         "\\1-grams:\n"
                                         "-1.0\tw\t-0.5\n"
                                         "-2.0 x\r\n"
                                         "-0.5  y   bad\n"
                                         "\\2-grams:\n"
                                         "-0.25\tw\tx\n"
                                         "  -0.75 x y -0.5  \n"
                                         "\\3-grams:\n"
                                         "-0.1 w x y\n"
                                         "\\end\\\n"
                                         "-9.0 z\n");
    // The back-off of "w" is -0.5 * 2.3025851 = -1.1512926; "x" has none in the file and gets 0.
    EXPECT_EQ(model.unigrams, (std::unordered_map<std::string, Entry>{
                                  {"w", {-2.3025851f, -1.1512926f}},
                                  {"x", {-2.0f * 2.3025851f, 0.0f}},
                                  // A back-off that does not parse counts as 0.
                                  {"y", {-0.5f * 2.3025851f, 0.0f}},
                              }));
    // The outer key is the first word of the pair and the inner key the word that follows it.
    EXPECT_EQ(model.bigrams, (std::unordered_map<std::string, std::unordered_map<std::string, Entry>>{
                                 {"w", {{"x", {-0.25f * 2.3025851f, 0.0f}}}},
                                 {"x", {{"y", {-0.75f * 2.3025851f, -0.5f * 2.3025851f}}}},
                             }));
}

TEST_F(ARPALanguageModelTest, MalformedProbabilitiesAreSkippedWithAWarning) {
    tamsel::testing::RecognizerLog log("ARPALanguageModel");
    // A warning is due only where the first field is not a number: "+1.5" is read as 1.5, and
    // "-1.0" alone is dropped silently. The 3-gram line still has its probability checked,
    // although good lines of that section are not stored.
    const ARPALanguageModel model = load("\\1-grams:\n"
                                         "abc w\n"
                                         "-1.0\n"
                                         "+1.5 v\n"
                                         "-1.0 w\n"
                                         "-3.0 w\n"
                                         "\\3-grams:\n"
                                         "nan? a b c\n");
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Skipping malformed ARPA line: abc w",
                                                        "Skipping malformed ARPA line: nan? a b c"}));
    // A later line replaces an earlier one; a line with too few fields is ignored; no "\end\" is
    // no error.
    EXPECT_EQ(model.unigrams, (std::unordered_map<std::string, Entry>{{"v", {1.5f * 2.3025851f, 0.0f}},
                                                                      {"w", {-3.0f * 2.3025851f, 0.0f}}}));
}

TEST_F(ARPALanguageModelTest, ALineThatIsNotUTF8EndsTheReading) {
    // The bytes FF and FE cannot occur in UTF-8. The entry before them is kept and "b" after them
    // is not reached, without an exception.
    const ARPALanguageModel model = load("\\1-grams:\n-1.0 a\n-1.0 \xFF\xFE\n-1.0 b\n");
    EXPECT_EQ(model.unigrams.size(), 1u);
    EXPECT_TRUE(model.unigrams.contains("a"));
}

TEST_F(ARPALanguageModelTest, LinesLongerThanAChunkAndALastLineWithoutLineFeed) {
    const std::string longWord(200000, 'q');
    const ARPALanguageModel model = load("\\1-grams:\n-1.0 " + longWord + "\n-2.0 last");
    EXPECT_TRUE(model.unigrams.contains(longWord));
    EXPECT_EQ(model.unigrams.at("last").logProb, -2.0f * 2.3025851f);
}

TEST_F(ARPALanguageModelTest, Scoring) {
    const ARPALanguageModel model = load("\\1-grams:\n"
                                         "-1.0 the -0.5\n"
                                         "-2.0 cat\n"
                                         "\\2-grams:\n"
                                         "-0.1 the cat\n");
    struct Case {
        std::string word;
        std::optional<std::string> prev;
        float expected;
    };
    // "cat" after "the" takes the bigram's -0.1. "the the" has no bigram, so the back-off of the
    // previous word (-0.5) is added to the unigram (-1.0). An unknown word scores -23.026, and an
    // unknown previous word such as "bird" adds no back-off.
    const Case cases[] = {
        // An existing bigram ignores the back-off.
        {"cat", "the", -0.1f * 2.3025851f},
        {"the", "the", -1.1512926f + -2.3025851f},
        {"cat", std::nullopt, -2.0f * 2.3025851f},
        {"dog", "the", -1.1512926f + -23.026f},
        {"dog", "bird", -23.026f},
        {"dog", std::nullopt, -23.026f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(model.score(c.word, c.prev), c.expected) << c.word;
    }
    EXPECT_EQ(ARPALanguageModel().score("dog", "bird"), -23.026f);
}

TEST_F(ARPALanguageModelTest, AFileThatCannotBeOpened) {
    // A directory exists but cannot be read as a file, so it must fail in the same way as an
    // absent path.
    for (const std::filesystem::path& path : {directory_.path() / "absent.arpa", directory_.path()}) {
        try {
            ARPALanguageModel::load(path);
            FAIL() << path;
        } catch (const ARPAError& error) {
            EXPECT_EQ(error.errorCase(), ARPAError::Case::cannotOpen);
            EXPECT_EQ(std::string(error.what()), "Cannot open ARPA file: " + path.string());
        }
    }
}

} // namespace
} // namespace sonqua
