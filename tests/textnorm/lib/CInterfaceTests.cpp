#include <gtest/gtest.h>

#include <string>

#include "tests/textnorm/TakeResult.h"
#include "textnorm/include/textnorm.h"

extern "C" {
const char* textnorm_check_rejected_arguments(void);
const char* textnorm_check_blank_and_fallback_texts(void);
const char* textnorm_check_sentence_options(void);
const char* textnorm_check_version_rules_and_release(void);
}

namespace {

void expectPasses(const char* failure) {
    EXPECT_TRUE(failure == nullptr) << failure;
}

using textnorm::testing::take;

TEST(CInterface, RejectsNullAndInvalidUtf8AndUnknownLanguages) {
    expectPasses(textnorm_check_rejected_arguments());
}

TEST(CInterface, BlankTextsAndTextsWithNothingToNormalize) {
    expectPasses(textnorm_check_blank_and_fallback_texts());
}

TEST(CInterface, SentenceOptionsDefaultToThePlainSentenceFunction) {
    expectPasses(textnorm_check_sentence_options());
}

TEST(CInterface, VersionRulesAndRelease) {
    expectPasses(textnorm_check_version_rules_and_release());
}

// The test build carries small English grammars (textnorm/test-grammars): words, digits,
// money and marks are tagged, verbalized (money only in its second field order), the
// post-process grammar turns "cats" into "kittens", and the spacing of the parentheses
// follows the input.
TEST(CInterface, TnFstClassifiesVerbalizesAndPostProcesses) {
    EXPECT_EQ(take(nemo_tn_fst("we have 2 cats (and $5).", "en")), "we have two kittens (and five dollars).");
    // Japanese has the same test grammars but no post-process and joins tokens directly.
    EXPECT_EQ(take(nemo_tn_fst("we have 2 cats", "ja")), "wehavetwocats");
}

TEST(CInterface, TnFstGivesUnacceptedTextBackUnchanged) {
    EXPECT_EQ(take(nemo_tn_fst("  We Have 2\tcats ", "en")), "  We Have 2\tcats ");
    EXPECT_EQ(take(nemo_tn_fst("", "en")), "");
}

} // namespace
