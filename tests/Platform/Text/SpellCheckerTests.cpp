/*
 * Checks the Hunspell spell checker with the installed US English dictionary, with files that do
 * not exist and with a one-word dictionary written by the test. Where the installed dictionary is
 * missing, the tests that need it are skipped. The shared checker's read can be held back, but
 * only before its first use in a process, so that test runs in a fresh child process and reports
 * through its exit code.
 */
#include "Platform/Text/HunspellSpellChecker.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

namespace platform {
namespace {

class HunspellSpellCheckerTests : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests of this fixture can
        // count on a dictionary.
        if (!english_->isAvailable()) {
            GTEST_SKIP() << "hunspell-en-us is not installed";
        }
    }

    std::unique_ptr<HunspellSpellChecker> english_ = HunspellSpellChecker::english();
};

TEST_F(HunspellSpellCheckerTests, FindsTheFirstMisspelledWord) {
    EXPECT_EQ(english_->firstMisspelledWord("fold", "en"), std::nullopt);
    // The comma and the quotation marks must not count as parts of words, and the apostrophe must
    // not turn "don't" into a misspelling.
    EXPECT_EQ(english_->firstMisspelledWord("we don't fold, \"really\"", "en"), std::nullopt);
    EXPECT_EQ(english_->firstMisspelledWord("the zentrafold and qwxvbn", "en_US"), "zentrafold");
    EXPECT_EQ(english_->firstMisspelledWord("", "en"), std::nullopt);
}

TEST_F(HunspellSpellCheckerTests, CorrectsOnlyWordsItRejects) {
    EXPECT_EQ(english_->correction("fold", "en"), std::nullopt);
    EXPECT_EQ(english_->correction("recieve", "en"), "receive");
}

TEST_F(HunspellSpellCheckerTests, OtherLanguagesAreUnknownAndFindNothing) {
    // Here nullopt means that the checker has no opinion, not that the word is right: the same
    // words are rejected in English above.
    EXPECT_EQ(english_->firstMisspelledWord("zentrafold", "fr"), std::nullopt);
    EXPECT_EQ(english_->correction("recieve", "de"), std::nullopt);
}

TEST(HunspellSpellCheckerMissingTests, AMissingDictionaryReportsNoMisspelling) {
    HunspellSpellChecker missing("en", "/nonexistent/en.aff", "/nonexistent/en.dic");
    EXPECT_FALSE(missing.isAvailable());
    EXPECT_EQ(missing.firstMisspelledWord("zentrafold", "en"), std::nullopt);
    EXPECT_EQ(missing.correction("recieve", "en"), std::nullopt);
}

// Reading a dictionary is slow; a checker made at start-up reads it only when it is first needed.
TEST(HunspellSpellCheckerMissingTests, TheDictionaryIsReadWhenFirstNeededNotWhenMade) {
    const tamsel::testing::TemporaryDirectory folder;
    // The files are written only after this line, so a constructor that read them would find
    // nothing and the checks below would fail.
    HunspellSpellChecker checker("en", folder.path() / "en.aff", folder.path() / "en.dic");
    tamsel::testing::writeFile(folder.path() / "en.aff", "SET UTF-8\n");
    tamsel::testing::writeFile(folder.path() / "en.dic", "1\nzentrafold\n");
    EXPECT_EQ(checker.firstMisspelledWord("zentrafold qwxvbn", "en"), "qwxvbn");
    EXPECT_TRUE(checker.isAvailable());
}

std::ptrdiff_t threadCount() {
    // On Linux this folder has one entry for each thread of the process. A default-constructed
    // iterator marks the end.
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                         std::filesystem::directory_iterator());
}

// In a fresh process, whose first use of the shared checker is this one: 0 when the held-back read
// starts no thread and reads nothing until it is started, then reads the dictionary.
int heldBackSharedReadStartsOnlyWhenAsked() {
    // The order matters: the hold comes before the first call of shared(), and the threads are
    // counted before it too, so that a thread it started would show up in the second count.
    HunspellSpellChecker::holdBackSharedRead();
    const std::ptrdiff_t threads = threadCount();
    const HunspellSpellChecker& checker = HunspellSpellChecker::shared();
    if (threadCount() != threads || checker.isLoaded()) {
        return 1;
    }
    HunspellSpellChecker::startSharedRead();
    // The read may still be going on after the call that starts it, so its end is polled for, up
    // to a minute.
    const bool loaded = tamsel::testing::waitUntil([&checker] { return checker.isLoaded(); },
                                                   std::chrono::seconds(60), std::chrono::milliseconds(1));
    return loaded ? 0 : 2;
}

TEST(HunspellSharedReadTests, AHeldBackReadWaitsUntilTheProgramStartsIt) {
    // In this style the child runs the test program anew instead of going on from a fork, so
    // nothing in it has used the shared checker yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit ends the child at once, without running destructors of static objects or exit handlers
    // while another thread may still be at work.
    EXPECT_EXIT(std::_Exit(heldBackSharedReadStartsOnlyWhenAsked()), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace platform
