/*
 * The sidebar's search field and section rows are exercised through functions that take the app
 * state and change its selection, highlight, query and focus flags. What they can't do through the
 * state, asking a question or showing the sidebar, they do through callbacks, and the tests record
 * those calls. The highlighted row and the open page are separate values in the state, and much of
 * what is checked here is which of the two a key press touches. The row tests need no state and
 * compare returned values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TamselVoice/State/Sidebar/SidebarModel.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

class SidebarModelTest : public AppStateTest {
protected:
    SidebarModelTest() {
        // Keeps each question in order, the empty one included, so a test can tell an empty
        // question from none asked.
        ask_ = [this](const std::string& question) { asked_.push_back(question); };
    }

    std::function<void(const std::string&)> ask_;
    std::vector<std::string> asked_;
};

TEST_F(SidebarModelTest, TypingWithAMeetingOpenClosesItAndSearchesAndAnUnchangedTextDoesNothing) {
    const Meeting meeting = insertedMeeting();
    state_.applySelection(WindowSelection::meeting(meeting.id));
    SidebarModel::edit(state_, "budget");
    EXPECT_EQ(state_.selection.get(), std::nullopt);
    EXPECT_EQ(state_.searchQuery.get(), "budget");

    // The query is still "budget" when the page is opened again, so the edit that follows brings
    // no new text. If it counted as typing, a field reporting its text once more would close the
    // page the user had just opened.
    state_.applySelection(WindowSelection::meeting(meeting.id));
    SidebarModel::edit(state_, "budget");
    EXPECT_EQ(state_.selection.get(), WindowSelection::meeting(meeting.id));
}

TEST_F(SidebarModelTest, ReturnOpensTheHighlightedHitAndOtherwiseAsksTheTextAsTyped) {
    const platform::UUID dictation = platform::UUID::random();
    const platform::UUID meeting = platform::UUID::random();
    // The trailing space is there on purpose: the question asked further down must carry it, which
    // shows that the text is not trimmed.
    state_.applySearchQuery("budget ");
    // Set by hand, so that the test doesn't depend on a search finding anything.
    state_.searchHits.set(
        {{SearchHit::Kind::dictation, dictation, ""}, {SearchHit::Kind::meeting, meeting, ""}});

    // The highlight names the second hit by both kind and id, so Return opens its page and asks
    // nothing.
    state_.listSelection.set(WindowSelection::meeting(meeting));
    SidebarModel::returnPressed(state_, ask_);
    EXPECT_EQ(state_.selection.get(), WindowSelection::meeting(meeting));
    EXPECT_TRUE(asked_.empty());

    // A highlight that is no hit (left over from a list page) asks.
    state_.applySelection(std::nullopt);
    // The id belongs to a hit, but to the dictation, and here it is wrapped as a meeting. Kind and
    // id must both match, so this highlight counts as no hit and the text is asked instead.
    state_.listSelection.set(WindowSelection::meeting(dictation));
    SidebarModel::returnPressed(state_, ask_);
    EXPECT_EQ(asked_, std::vector<std::string>{"budget "});
    EXPECT_EQ(state_.listSelection.get(), std::nullopt);

    // With an empty text the highlight is cleared and the empty text is asked.
    state_.applySearchQuery("");
    state_.listSelection.set(WindowSelection::meeting(meeting));
    // The highlight has the id of a real meeting, but with no text it isn't opened.
    SidebarModel::returnPressed(state_, ask_);
    EXPECT_EQ(asked_.back(), "");
    EXPECT_EQ(state_.listSelection.get(), std::nullopt);
}

TEST_F(SidebarModelTest, EscapeEmptiesTheSearchAndLeavesTheOpenPage) {
    const Meeting meeting = insertedMeeting();
    state_.applySelection(WindowSelection::meeting(meeting.id));
    state_.applySearchQuery("budget");
    // Unlike typing, which closes the open meeting, Escape changes only the query.
    SidebarModel::escape(state_);
    EXPECT_EQ(state_.searchQuery.get(), "");
    EXPECT_EQ(state_.selection.get(), WindowSelection::meeting(meeting.id));
}

TEST_F(SidebarModelTest, TheFocusCommandShowsAHiddenSidebarAndAsksForTheFieldsFocus) {
    int shown = 0;
    const auto show = [&] { ++shown; };
    state_.listSelection.set(WindowSelection::meeting(platform::UUID::random()));
    SidebarModel::focusCommand(state_, show);
    // The sidebar is visible at the start, so the command has nothing to show and only moves the
    // focus. It also drops the highlight, which would otherwise still be there for a later Return.
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(state_.searchFocused.get());
    EXPECT_EQ(state_.listSelection.get(), std::nullopt);

    // Takes the focus away first, so that the flag checked at the end can only have been set by
    // the second command.
    SidebarModel::focusChanged(state_, false);
    state_.sidebarVisible.set(false);
    SidebarModel::focusCommand(state_, show);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(state_.searchFocused.get());
}

TEST(SidebarRowsTest, TheCurrentSectionIsSemiboldAndHighlightedOnlyWithoutASearch) {
    std::vector<std::string> labels;
    for (const SidebarModel::SectionRow& row : SidebarModel::sectionRows()) {
        // Label and symbol are joined into one string, so a single comparison pins the names, the
        // symbols and the order of the rows.
        labels.push_back(row.label + " " + row.symbol);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Home house", "Meetings video", "Dictations text.bubble",
                                                "Vocabulary book.closed"}));
    EXPECT_EQ(SidebarModel::aboutRow().symbol, "info.circle");
    using Look = SidebarModel::RowLook;
    // The first value is the semibold text, the second the highlight. With "x" typed, the current
    // section keeps its weight and loses the highlight; a section that isn't current has neither.
    EXPECT_EQ(SidebarModel::rowLook(SidebarSection::meetings, SidebarSection::meetings, ""),
              (Look{true, true}));
    EXPECT_EQ(SidebarModel::rowLook(SidebarSection::meetings, SidebarSection::meetings, "x"),
              (Look{true, false}));
    EXPECT_EQ(SidebarModel::rowLook(SidebarSection::home, SidebarSection::meetings, ""),
              (Look{false, false}));
}

} // namespace
} // namespace tamsel::app::testing
