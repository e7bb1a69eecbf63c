/*
 * Checks a spell checker that keeps its answers in a file tied to the dictionary files, and turns
 * to a real checker only for what it cannot answer itself. The fixture writes a small dictionary,
 * uses a word list as the real checker and counts how often it is fetched. The usual order is to
 * ask, save, then make a new checker over the same file and read it; the count shows whether the
 * kept answers were used. The word list alone decides the answers, while the dictionary files only
 * show whether kept answers still hold.
 */
#include "Platform/Text/RememberedSpellChecker.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/WordListSpellChecker.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::readFile;
using tamsel::testing::writeFile;

// The checkers from remembered() call back into the fixture through a captured this, so they must
// not outlive the test. The count runs on across all of them, which is why some tests compare it
// with an earlier value.
class RememberedSpellCheckerTests : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(affix_, "SET UTF-8\n");
        writeFile(dictionary_, "2\nfold\nfolder\n");
    }

    // A checker over the kept answers whose real checker counts how often it is fetched.
    RememberedSpellChecker remembered() {
        return RememberedSpellChecker(answers_, {affix_, dictionary_}, [this]() -> const SpellChecker& {
            ++fetches_;
            return words_;
        });
    }

    // Asks what the vocabulary and the app ask, and checks the answers against the word list's own.
    void expectTheWordListsAnswers(const RememberedSpellChecker& checker) {
        const std::string phrase = "fold zentrafold";
        const std::optional<std::string_view> misspelled = checker.firstMisspelledWord(phrase, "en");
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(misspelled.has_value());
        EXPECT_EQ(*misspelled, "zentrafold");
        // "fold " is five bytes, so the word starts at offset 5. Comparing pointers rules out a
        // view into a copy, which matters most when the answer comes from the file.
        EXPECT_EQ(misspelled->data(), phrase.data() + 5) << "the answer is a slice of the text asked about";
        EXPECT_EQ(checker.firstMisspelledWord("fold", "en"), std::nullopt);
        EXPECT_EQ(checker.correction("recieve", "en"), "receive");
        EXPECT_EQ(checker.correction("fold", "en"), std::nullopt);
        EXPECT_EQ(checker.correction("naïve café", "en"), "naive cafe");
    }

    // Declared first because the paths below are built from it, and members are initialised in the
    // order of declaration.
    const tamsel::testing::TemporaryDirectory folder_;
    const fs::path affix_ = folder_.path() / "en.aff";
    const fs::path dictionary_ = folder_.path() / "en.dic";
    // SetUp does not create the two folders above this file, so saving has to make them.
    const fs::path answers_ = folder_.path() / "cache" / "tamsel" / "spelling-answers";
    const testing::WordListSpellChecker words_{{"fold", "folder"},
                                               {{"recieve", "receive"}, {"naïve café", "naive cafe"}}};
    int fetches_ = 0;
};

TEST_F(RememberedSpellCheckerTests, AnswersKeptFromOneRunServeTheNextWithoutTheChecker) {
    {
        const RememberedSpellChecker first = remembered();
        // Nothing has been saved yet, so there is no file to read.
        EXPECT_FALSE(first.readRememberedAnswers());
        expectTheWordListsAnswers(first);
        // Several questions cost one fetch: a checker fetches the real one at its first need and
        // keeps it.
        EXPECT_EQ(fetches_, 1);
        first.save();
    }
    struct stat status {};
    ASSERT_EQ(::stat(answers_.c_str(), &status), 0);
    // The mask leaves the permission bits: only the owner may read or write the file, which holds
    // text that was asked about.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    const RememberedSpellChecker second = remembered();
    EXPECT_TRUE(second.readRememberedAnswers());
    expectTheWordListsAnswers(second);
    EXPECT_EQ(fetches_, 1) << "every answer came from the file";
    EXPECT_EQ(second.correction("folder", "en"), std::nullopt);
    EXPECT_EQ(second.correction("folder", "de"), std::nullopt);
    // Two new questions raise the count by one only, since the fetched checker is kept. The
    // language is part of the question, so an answer for "en" does not serve "de".
    EXPECT_EQ(fetches_, 2) << "a new question, or one in another language, goes to the checker";
}

TEST_F(RememberedSpellCheckerTests, AChangedDictionaryIsNeverAnsweredFromTheOldFile) {
    remembered().correction("recieve", "en");
    {
        const RememberedSpellChecker first = remembered();
        first.correction("recieve", "en");
        first.save();
    }
    // The changes build on each other: the second starts from the dictionary and the saved answers
    // that the first round left. It alters only a file time, and moves it backwards, so comparing
    // sizes or looking for a newer file would miss it.
    const std::vector<std::pair<std::string, std::function<void()>>> changes{
        {"a word added", [&] { writeFile(dictionary_, "3\nfold\nfolder\nfolds\n"); }},
        {"an older copy of the same size",
         [&] { fs::last_write_time(affix_, fs::last_write_time(affix_) - std::chrono::hours(1)); }},
    };
    for (const auto& [change, make] : changes) {
        SCOPED_TRACE(change);
        make();
        const RememberedSpellChecker checker = remembered();
        EXPECT_FALSE(checker.readRememberedAnswers());
        const int before = fetches_;
        checker.correction("recieve", "en");
        // One more fetch proves that the kept answer for the same word was not used.
        EXPECT_EQ(fetches_, before + 1);
        checker.save();
        EXPECT_TRUE(remembered().readRememberedAnswers()) << "the file was written afresh";
    }
}

TEST_F(RememberedSpellCheckerTests, ADamagedFileIsIgnoredAndWrittenAfresh) {
    {
        const RememberedSpellChecker first = remembered();
        first.correction("recieve", "en");
        first.save();
    }
    const std::string good = readFile(answers_);
    // The saved file holds one answer, a correction, and the cut falls just before it. What
    // remains is a valid start of the file, so each bad line appended to it is the only thing
    // wrong with that case.
    const std::string header = good.substr(0, good.find("c\ten"));
    // Fields are separated by tabs and answers by line breaks. The slice "2 9" cannot fit in
    // "fold", which has four bytes, and the oversized case passes maxFileBytes by the length of
    // the header.
    const std::vector<std::pair<std::string, std::string>> damaged{
        {"cut short", good.substr(0, good.size() - 3)},
        {"another format", "tamsel remembered spellings 9" + good.substr(good.find('\n'))},
        {"a slice past the text", header + "m\ten\tfold\t2 9\n"},
        {"a slice that is not a number", header + "m\ten\tfold\t0 x\n"},
        {"an unknown question", header + "q\ten\tfold\t-\n"},
        {"a missing field", header + "c\ten\t-\n"},
        {"an extra field", header + "c\ten\tfold\t-\textra\n"},
        {"a correction without its mark", header + "c\ten\trecieve\treceive\n"},
        {"a blank line", header + "\n"},
        {"stray bytes", header + std::string("c\ten\t\xff\xfe\x00", 6) + "\t-\n"},
        {"oversized", header + std::string(RememberedSpellChecker::maxFileBytes, 'c')},
    };
    for (const auto& [damage, contents] : damaged) {
        SCOPED_TRACE(damage);
        writeFile(answers_, contents);
        const RememberedSpellChecker checker = remembered();
        EXPECT_FALSE(checker.readRememberedAnswers());
        const int before = fetches_;
        EXPECT_EQ(checker.correction("recieve", "en"), "receive");
        EXPECT_EQ(checker.firstMisspelledWord("fold", "en"), std::nullopt);
        // Two questions after a refused file cost one fetch, so neither was answered from what the
        // file held.
        EXPECT_EQ(fetches_, before + 1);
        checker.save();
        EXPECT_TRUE(remembered().readRememberedAnswers());
    }
}

TEST_F(RememberedSpellCheckerTests, TextThatCannotBeKeptIsStillAnswered) {
    {
        const RememberedSpellChecker first = remembered();
        // The word list takes the whole text as one misspelled word. A tab or a line break inside
        // it would be read back as the end of a field or a line, so such an answer is given but
        // not kept.
        EXPECT_EQ(first.firstMisspelledWord("fold\tqwxvbn", "en"), "fold\tqwxvbn");
        EXPECT_EQ(first.firstMisspelledWord("fold\nfold", "en"), "fold\nfold");
        EXPECT_EQ(first.correction("\xff\xfe", "en"), std::nullopt);
        first.save();
    }
    EXPECT_FALSE(fs::exists(answers_)) << "nothing new could be kept";
    // The only dictionary file named here does not exist, so there is nothing by which a later run
    // could tell whether the answers still hold.
    const RememberedSpellChecker missingDictionary(answers_, {folder_.path() / "none.dic"},
                                                   [this]() -> const SpellChecker& { return words_; });
    EXPECT_EQ(missingDictionary.correction("recieve", "en"), "receive");
    missingDictionary.save();
    EXPECT_FALSE(fs::exists(answers_)) << "answers tied to no dictionary are never kept";
}

} // namespace
} // namespace platform
