#include "Platform/Text/HunspellSpellChecker.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace platform {
namespace {

class HunspellSpellCheckerTests : public ::testing::Test {
protected:
    void SetUp() override {
        if (!english_->isAvailable()) {
            GTEST_SKIP() << "hunspell-en-us is not installed";
        }
    }

    std::unique_ptr<HunspellSpellChecker> english_ = HunspellSpellChecker::english();
};

TEST_F(HunspellSpellCheckerTests, FindsTheFirstMisspelledWord) {
    EXPECT_EQ(english_->firstMisspelledWord("fold", "en"), std::nullopt);
    EXPECT_EQ(english_->firstMisspelledWord("we don't fold, \"really\"", "en"), std::nullopt);
    EXPECT_EQ(english_->firstMisspelledWord("the zentrafold and qwxvbn", "en_US"), "zentrafold");
    EXPECT_EQ(english_->firstMisspelledWord("", "en"), std::nullopt);
}

TEST_F(HunspellSpellCheckerTests, CorrectsOnlyWordsItRejects) {
    EXPECT_EQ(english_->correction("fold", "en"), std::nullopt);
    EXPECT_EQ(english_->correction("recieve", "en"), "receive");
}

TEST_F(HunspellSpellCheckerTests, OtherLanguagesAreUnknownAndFindNothing) {
    EXPECT_EQ(english_->firstMisspelledWord("zentrafold", "fr"), std::nullopt);
    EXPECT_EQ(english_->correction("recieve", "de"), std::nullopt);
}

TEST(HunspellSpellCheckerMissingTests, AMissingDictionaryReportsNoMisspelling) {
    HunspellSpellChecker missing("en", "/nonexistent/en.aff", "/nonexistent/en.dic");
    EXPECT_FALSE(missing.isAvailable());
    EXPECT_EQ(missing.firstMisspelledWord("zentrafold", "en"), std::nullopt);
    EXPECT_EQ(missing.correction("recieve", "en"), std::nullopt);
}

} // namespace
} // namespace platform
