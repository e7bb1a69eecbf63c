// The vocabulary page's rules: adding with its refusals, moving the page's selection, removing, and its
// lines.
#include "TamselVoice/State/Detail/VocabularyEditor.h"

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

// Every entry gets a fresh id, so entries differ by id even when their terms are alike.
VocabularyEntry vocabularyEntry(std::string term) {
    return VocabularyEntry{platform::UUID::random(), std::move(term), std::nullopt};
}

// One request the editor made to add a word. The completion is kept uncalled, so a test decides
// when the add is answered, in what order, and whether it fails.
struct AddCall {
    std::string term;
    std::optional<std::string> spoken;
    WindowActions::VocabularyCompletion completion;
};

// Runs the editor against recording callbacks instead of a store. Nothing answers an add by
// itself: each one stays in flight until the test calls its completion, with an exception for a
// failure or nullptr for success.
class VocabularyEditorTest : public ::testing::Test {
protected:
    VocabularyEditorTest()
        : editor_(
              [this](const std::string& term, const std::optional<std::string>& spoken,
                     WindowActions::VocabularyCompletion completion) {
                  adds_.push_back({term, spoken, std::move(completion)});
              },
              [this](const platform::UUID& id) { removed_.push_back(id); }) {
        editor_.onChange = [this] { ++changes_; };
    }

    // Fills both fields as typing would. Leaving out the second argument empties the sounds-like
    // field, so nothing remains there from an earlier call.
    void type(std::string term, std::string spoken = {}) {
        editor_.term = std::move(term);
        editor_.spoken = std::move(spoken);
    }

    std::vector<AddCall> adds_;
    std::vector<platform::UUID> removed_;
    int changes_ = 0;
    // Declared last, so the lists and the counter its callbacks write to exist before it and
    // outlive it.
    VocabularyEditor editor_;
};

TEST_F(VocabularyEditorTest, ATermListedInAnyLetterCaseIsRefusedWithTheFieldsKept) {
    const std::vector<VocabularyEntry> entries = {vocabularyEntry("Quokka"), vocabularyEntry("cafe")};
    // The blanks around the first term are ignored in the comparison, yet the refused field keeps
    // them: the text is trimmed for the check, not in place.
    for (const char* term : {" qUOKKA\t", "QUOKKA", "quokka"}) {
        type(term, "kwokka");
        editor_.commit(entries);
        EXPECT_EQ(editor_.refusal(), std::string(VocabularyEditor::duplicateRefusal)) << term;
        EXPECT_EQ(editor_.term, term);
        EXPECT_EQ(editor_.spoken, "kwokka");
    }
    EXPECT_TRUE(adds_.empty());

    // Accents count.
    type("Caf\u00e9", "  ");
    // The list holds cafe without the accent. Letter case is folded but accents are not, so this
    // is a new word and goes through.
    editor_.commit(entries);
    ASSERT_EQ(adds_.size(), 1U);
    EXPECT_EQ(adds_[0].term, "Caf\u00e9");
    EXPECT_EQ(adds_[0].spoken, std::nullopt) << "a blank sounds-like stores none";
}

TEST_F(VocabularyEditorTest, TermsAreTrimmedOfSpacesAndTabsButNotLineBreaks) {
    // Not just ASCII blanks: the no-break space U+00A0 and the ideographic space U+3000 are
    // trimmed as well.
    EXPECT_EQ(VocabularyEditor::trimmed(" \t\u00a0Kubernetes\u3000 "), "Kubernetes");
    EXPECT_EQ(VocabularyEditor::trimmed("\nword\n"), "\nword\n");
    type(" \t ");
    EXPECT_FALSE(editor_.canAdd());
    // A term that is blank after trimming is passed over silently, with neither an add nor a
    // refusal.
    editor_.commit({});
    EXPECT_TRUE(adds_.empty());
    EXPECT_EQ(editor_.refusal(), std::nullopt);
    type("\tKubernetes ", " koo ber netties ");
    EXPECT_TRUE(editor_.canAdd());
    editor_.commit({});
    ASSERT_EQ(adds_.size(), 1U);
    EXPECT_EQ(adds_[0].term, "Kubernetes");
    EXPECT_EQ(adds_[0].spoken, "koo ber netties");
}

TEST_F(VocabularyEditorTest, OneAddAtATimeAFailureKeepsTheFieldsASuccessEmptiesThem) {
    type("Quokka", "kwokka");
    editor_.commit({});
    // The first commit has already emptied the fields, so this one finds no term and asks for
    // nothing.
    editor_.commit({});
    ASSERT_EQ(adds_.size(), 1U) << "a second Return while the add is in flight";
    EXPECT_TRUE(editor_.adding());
    EXPECT_FALSE(editor_.canAdd());

    // The fields are empty when the failure arrives, so the word and its sounds-like return to
    // them, ready for another Return. The change callback has run once by then, for this answer
    // and not for the two commits.
    adds_[0].completion(std::make_exception_ptr(std::runtime_error("disk full")));
    EXPECT_FALSE(editor_.adding());
    EXPECT_EQ(editor_.refusal(), "Couldn\u2019t save \u201cQuokka\u201d. Try again.");
    EXPECT_EQ(editor_.term, "Quokka");
    EXPECT_EQ(editor_.spoken, "kwokka");
    EXPECT_EQ(changes_, 1);

    editor_.commit({});
    ASSERT_EQ(adds_.size(), 2U);
    // The second attempt does not clear the message in advance; it goes once that attempt
    // succeeds.
    EXPECT_EQ(editor_.refusal(), VocabularyEditor::failedRefusal("Quokka")) << "stays while in flight";
    // A null exception pointer means success.
    adds_[1].completion(nullptr);
    EXPECT_EQ(editor_.term, "");
    EXPECT_EQ(editor_.spoken, "");
    EXPECT_EQ(editor_.refusal(), std::nullopt);
}

// Words typed one after another while the store is slow to answer: each is added as it is committed, the
// fields free at once for the next, a word still on its way counts as listed, and a failed add comes back
// to the fields when they are empty, else stays among the words not added, named, until it is added.
TEST_F(VocabularyEditorTest, WordsCommittedWhileAddsAreInFlightAreEachAdded) {
    const std::vector<std::string> words{"Kowalczyk", "Bjornsson", "Tehrani", "Nguyen",  "Xiaoling",
                                         "Szymanski", "Katarzyna", "Xiomara", "Kwabena", "Oyelaran"};
    for (const std::string& word : words) {
        // One word out of ten has a sounds-like, which shows that each request carries its own and
        // that none leaks into the next word.
        type(word, word == "Xiomara" ? "zamara" : "");
        editor_.commit({});
        EXPECT_EQ(editor_.term, "") << word;
        EXPECT_EQ(editor_.spoken, "") << word;
    }
    ASSERT_EQ(adds_.size(), words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(adds_[i].term, words[i]);
    }
    EXPECT_EQ(adds_[7].spoken, "zamara");
    EXPECT_TRUE(editor_.adding());

    // The entries passed in are empty, so the refusal comes from comparing with the words in
    // flight, again without regard to letter case. The refused text stays in the field, which
    // matters for the failure that follows.
    type("KOWALCZYK");
    editor_.commit({});
    EXPECT_EQ(adds_.size(), words.size()) << "on its way already";
    EXPECT_EQ(editor_.refusal(), std::string(VocabularyEditor::duplicateRefusal));
    EXPECT_EQ(editor_.term, "KOWALCZYK");

    // Answers in any order; a failure while the user types leaves the fields to them and keeps the word.
    adds_[3].completion(std::make_exception_ptr(std::runtime_error("disk full")));
    // Answer 3 belongs to Nguyen. The fields hold KOWALCZYK at this point, so the failed word goes
    // to the words not added instead of overwriting them.
    EXPECT_EQ(editor_.refusal(), "Couldn\u2019t save \u201cNguyen\u201d. Try again.");
    EXPECT_EQ(editor_.term, "KOWALCZYK");
    EXPECT_EQ(editor_.notAdded(), (std::vector<VocabularyEditor::NotAdded>{{"Nguyen", std::nullopt}}));
    // With the field emptied, the next failure takes the other path: answer 7 puts Xiomara and its
    // sounds-like back into the fields.
    type("");
    adds_[7].completion(std::make_exception_ptr(std::runtime_error("disk full")));
    EXPECT_EQ(editor_.term, "Xiomara");
    EXPECT_EQ(editor_.spoken, "zamara");
    // Two of the ten have failed, so eight are outstanding. These seven answers leave index 8 in
    // flight, and adding() must hold until that last one.
    for (const std::size_t i : {9U, 0U, 1U, 2U, 4U, 5U, 6U}) {
        adds_[i].completion(nullptr);
    }
    EXPECT_TRUE(editor_.adding());
    adds_[8].completion(nullptr);
    EXPECT_FALSE(editor_.adding());
    EXPECT_EQ(editor_.refusal(), VocabularyEditor::failedRefusal("Nguyen")) << "still not added";
    EXPECT_EQ(editor_.term, "Xiomara") << "a success leaves what the fields hold";

    // Try again asks for it once more, but not for a word the list holds by now.
    editor_.retryNotAdded({vocabularyEntry("Tehrani")});
    // The eleventh request is Nguyen, since the list passed in holds Tehrani but not Nguyen.
    // Asking again takes the word off the list of those not added at once, before the answer
    // comes.
    ASSERT_EQ(adds_.size(), words.size() + 1);
    EXPECT_EQ(adds_.back().term, "Nguyen");
    EXPECT_TRUE(editor_.notAdded().empty());
    adds_.back().completion(nullptr);
    EXPECT_EQ(editor_.refusal(), std::nullopt);
}

// A word not added leaves the list when it is committed again or let go, and a second failure of it keeps
// it once.
TEST_F(VocabularyEditorTest, AWordNotAddedLeavesWhenCommittedAgainOrLetGo) {
    for (const char* word : {"Quokka", "Wombat"}) {
        type(word);
        editor_.commit({});
    }
    // Text in the field keeps both failures from coming back into it, so both must land among the
    // words not added, in the order they failed. The message names the later one.
    type("typing");
    adds_[0].completion(std::make_exception_ptr(std::runtime_error("disk full")));
    adds_[1].completion(std::make_exception_ptr(std::runtime_error("disk full")));
    EXPECT_EQ(editor_.notAdded(),
              (std::vector<VocabularyEditor::NotAdded>{{"Quokka", std::nullopt}, {"Wombat", std::nullopt}}));
    EXPECT_EQ(editor_.refusal(), VocabularyEditor::failedRefusal("Wombat"));
    // Words are matched without regard to letter case here too: wombat lets Wombat go, and
    // committing QUOKKA takes Quokka off the list.
    editor_.dismissNotAdded("wombat");
    type("QUOKKA", "kwokka");
    editor_.commit({});
    EXPECT_TRUE(editor_.notAdded().empty());
    // The commit emptied the field, so it is filled again; otherwise the failure would return the
    // word there. The list then holds the newest spelling and its sounds-like, not the ones from
    // the first attempt.
    type("typing");
    adds_.back().completion(std::make_exception_ptr(std::runtime_error("disk full")));
    EXPECT_EQ(editor_.notAdded(), (std::vector<VocabularyEditor::NotAdded>{{"QUOKKA", "kwokka"}}));
}

TEST_F(VocabularyEditorTest, AnAddThatAnswersAfterThePageWentIsIgnored) {
    // Declared outside the block, so the completion outlives the editor that handed it out.
    WindowActions::VocabularyCompletion late;
    {
        VocabularyEditor shortLived([&](const std::string&, const std::optional<std::string>&,
                                        WindowActions::VocabularyCompletion done) { late = std::move(done); },
                                    {});
        shortLived.term = "Quokka";
        shortLived.commit({});
    }
    ASSERT_TRUE(late);
    // The editor is destroyed by now. The completion must notice that and do nothing, since
    // touching the fields here would be a use after free.
    late(nullptr);
}

TEST_F(VocabularyEditorTest, ArrowsMoveThePagesSelectionAndDeleteRemovesUnasked) {
    const std::vector<VocabularyEntry> entries = {vocabularyEntry("Zed"), vocabularyEntry("apple"),
                                                  vocabularyEntry("kiwi")};
    editor_.move(VocabularyEditor::Direction::down, entries);
    EXPECT_EQ(editor_.selection, entries[0].id) << "nothing selected: the first";
    // Starts again without a selection, because up must also choose the first entry, not the last.
    editor_.selection.reset();
    editor_.move(VocabularyEditor::Direction::up, entries);
    EXPECT_EQ(editor_.selection, entries[0].id);
    editor_.move(VocabularyEditor::Direction::up, entries);
    EXPECT_EQ(editor_.selection, entries[0].id) << "up on the first";
    // From index 0, three steps down go to 1, to 2, and then stay on 2, without wrapping round.
    editor_.move(VocabularyEditor::Direction::down, entries);
    editor_.move(VocabularyEditor::Direction::down, entries);
    editor_.move(VocabularyEditor::Direction::down, entries);
    EXPECT_EQ(editor_.selection, entries[2].id) << "down on the last";

    // Removing reports the id through the callback and changes nothing in the editor. The entries
    // belong to the caller, who passes the current list to each move.
    editor_.removeSelected();
    EXPECT_EQ(removed_, std::vector<platform::UUID>{entries[2].id});
    EXPECT_EQ(editor_.selection, entries[2].id) << "removing leaves the selection";
    // Once the store's list no longer holds it, the next arrow selects the first.
    editor_.move(VocabularyEditor::Direction::down, {entries[0], entries[1]});
    // The selected id is not in this list, so the move works as if nothing were selected.
    EXPECT_EQ(editor_.selection, entries[0].id);

    VocabularyEditor nothing({}, [this](const platform::UUID& id) { removed_.push_back(id); });
    // Without a selection the callback is not run, so the count stays at the one removal from
    // above.
    nothing.removeSelected();
    EXPECT_EQ(removed_.size(), 1U);
}

TEST_F(VocabularyEditorTest, HoverIsForgottenOnlyByItsOwnRow) {
    const platform::UUID first = platform::UUID::random();
    const platform::UUID second = platform::UUID::random();
    // The pointer may enter the second row before the first reports that it was left. A late leave
    // from the first must not clear the second's hover.
    editor_.hovered = second;
    editor_.left(first);
    EXPECT_EQ(editor_.hovered, second);
    editor_.left(second);
    EXPECT_EQ(editor_.hovered, std::nullopt);
}

TEST_F(VocabularyEditorTest, TheCountLine) {
    EXPECT_EQ(VocabularyEditor::countText(0), "0 words");
    EXPECT_EQ(VocabularyEditor::countText(1), "1 word");
    EXPECT_EQ(VocabularyEditor::countText(12), "12 words");
}

TEST_F(VocabularyEditorTest, TheKeywordModelLineShowsItsDownloadOrWhyItFailedWhileThereAreTerms) {
    // The model's state as a download fraction or a cause (null for none); the line null for none.
    struct Case {
        const char* name;
        std::size_t terms;
        std::optional<double> downloading;
        const char* unavailable;
        const char* line;
    };
    // The percentage is cut, not rounded: 0.429 gives 42%, where 42.9 would round to 43. A
    // fraction of 0.0 still counts as a download and shows 0%, and with no terms both a download
    // and a failure stay hidden.
    const std::vector<Case> cases{
        {"downloading", 2, 0.429, nullptr, "Downloading the model that spells your words: 42%"},
        {"just begun", 1, 0.0, nullptr, "Downloading the model that spells your words: 0%"},
        {"failed", 1, std::nullopt, "This computer is offline.",
         "Tamsel can\u2019t fix these words yet. This computer is offline."},
        {"loaded or cached", 3, std::nullopt, nullptr, nullptr},
        {"no terms while downloading", 0, 0.5, nullptr, nullptr},
        {"no terms after a failure", 0, std::nullopt, "offline", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cause is left unset when the case has none, because a std::string must not be built
        // from a null pointer.
        ModelDownloadNotice model{.downloading = c.downloading};
        if (c.unavailable) {
            model.unavailable = c.unavailable;
        }
        const std::optional<std::string> line = VocabularyEditor::keywordModelNotice(c.terms, model);
        EXPECT_EQ(line, c.line ? std::optional<std::string>(c.line) : std::nullopt);
    }
}

} // namespace
} // namespace tamsel::app
