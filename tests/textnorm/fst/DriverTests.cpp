#include <gtest/gtest.h>

#include <string>

#include "tests/textnorm/fst/TestGrammars.h"
#include "textnorm/src/fst/Driver.h"

namespace textnorm::fst::driver {
namespace {

using testing::testGrammar;

std::string run(std::string_view text, const Grammar* post, std::string_view separator = " ") {
    return normalize(testGrammar("en_classify.fst"), testGrammar("en_verbalize.fst"), post, text, separator);
}

TEST(Driver, VerbalizesEachTokenAndJoinsWithTheSeparator) {
    const Grammar& post = testGrammar("en_postprocess.fst");
    EXPECT_EQ(run("we have 2 cats (and $5).", &post), "we have two kittens (and five dollars).");
    EXPECT_EQ(run("we have 2 cats.", nullptr, ""), "wehavetwocats.");
    // The space the verbalized text has before a full stop goes; the input's comes back.
    EXPECT_EQ(run("cats.", nullptr), "cats.");
    EXPECT_EQ(run("cats .", nullptr), "cats .");
}

TEST(Driver, TextTheClassifierRejectsComesBackByteForByte) {
    EXPECT_EQ(run("  Rejected\ttext \n", nullptr), "  Rejected\ttext \n");
    EXPECT_EQ(run("", &testGrammar("en_postprocess.fst")), "");
}

TEST(Driver, DropsTokensNoSerializationVerbalizes) {
    // "#" is tagged but the verbalizer knows no such name; the separators around it collapse.
    EXPECT_EQ(run("we # have", nullptr), "we have");
    // Untagged output ("~") ends the token list: no tokens, an empty result.
    EXPECT_EQ(run("~", &testGrammar("en_postprocess.fst")), "");
    EXPECT_EQ(run("cats ~", nullptr), "cats");
}

TEST(Driver, KeepsTheTextWhenPostProcessingRejectsIt) {
    EXPECT_EQ(run("two cats", &testGrammar("ties.fst")), "two cats");
}

} // namespace
} // namespace textnorm::fst::driver
