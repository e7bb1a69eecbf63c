/*
 * Covers the parts of AppState that both chat panels share: following a meeting's chat rows in the
 * store, the open flags, and where a citation leads. Rows travel from the store through
 * observeChat into pageChat or notepadChat, and since this happens asynchronously the tests wait
 * with settleUntil before they look. Citations are handled by openChatCitation, whose second
 * argument says whether the compact notepad asked; depending on it and on the source, either the
 * main window or the notepad's own tab moves.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Core/Store/Database.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

using ChatPanelsTest = AppStateTest;

TEST_F(ChatPanelsTest, ThePanelsRowsFollowTheStoreUntilTheCallerStops) {
    const Meeting meeting = insertedMeeting();
    MeetingChat first =
        MeetingChat::make(meeting.id, MeetingChat::Kind::question, "What was decided?", {}, 0);
    store_->insertChat(first, std::nullopt);
    std::stop_source observing;
    bool ended = false;
    // False sends the rows to pageChat, true to notepadChat. The last argument runs when the
    // observation has ended, whatever ended it.
    state_.observeChat(meeting.id, false, observing.get_token(), [&] { ended = true; });

    ASSERT_TRUE(settleUntil([&] { return state_.pageChat.get().size() == 1; }));
    EXPECT_EQ(state_.pageChat.get()[0].question, "What was decided?");
    EXPECT_TRUE(state_.notepadChat.get().empty());

    first.state = MeetingChat::State::answered;
    first.answer = "Ship on Friday.";
    store_->updateChat(first);
    // The update arrives through the same observation, without a second observeChat call.
    ASSERT_TRUE(settleUntil([&] { return state_.pageChat.get()[0].answer == first.answer; }));

    observing.request_stop();
    ASSERT_TRUE(settleUntil([&] { return ended; }));
    // Stopping is a normal end, so it leaves no error behind.
    EXPECT_TRUE(state_.chatSaveError.get().empty());
}

TEST_F(ChatPanelsTest, AFailingStreamSaysAnswersCouldNotLoadUnlessTheCallerStopped) {
    const Meeting meeting = insertedMeeting();
    // With its table renamed, reading the chats fails, which stands for a broken stream without
    // touching the rest of the store.
    store_->write([](Database& database) { database.execute("ALTER TABLE meetingChat RENAME TO gone"); });

    bool ended = false;
    std::stop_source stopped;
    // The stop is requested before observing starts, so the failure always meets a caller that has
    // already left and must stay silent.
    stopped.request_stop();
    state_.observeChat(meeting.id, true, stopped.get_token(), [&] { ended = true; });
    ASSERT_TRUE(settleUntil([&] { return ended; }));
    EXPECT_TRUE(state_.chatSaveError.get().empty());

    ended = false;
    // A default token has no stop state and can never be stopped, so the same failure now has to
    // be reported, under the id of the meeting.
    state_.observeChat(meeting.id, true, std::stop_token(), [&] { ended = true; });
    ASSERT_TRUE(settleUntil([&] { return ended; }));
    EXPECT_EQ(state_.chatSaveError.get().at(meeting.id), "Couldn't load answers. Try again.");
    EXPECT_TRUE(state_.notepadChat.get().empty());
}

TEST_F(ChatPanelsTest, OpeningAPanelSetsOnlyItsOwnFlag) {
    state_.setChatOpen(true, true);
    EXPECT_TRUE(state_.notepadChatOpen.get());
    EXPECT_FALSE(state_.pageChatOpen.get());
    // The first argument opens or closes, the second picks the notepad. Closing the notepad
    // afterwards must leave the page open.
    state_.setChatOpen(true, false);
    state_.setChatOpen(false, true);
    EXPECT_FALSE(state_.notepadChatOpen.get());
    EXPECT_TRUE(state_.pageChatOpen.get());
}

struct PageCitationCase {
    ChatCitation::Source source;
    std::optional<std::int64_t> startMs;
    PageTab tab;
};

class PageCitationTest : public AppStateTest, public ::testing::WithParamInterface<PageCitationCase> {};

// Both panels open the meeting page this way: the page chat for any citation, the notepad's for a passage.
TEST_P(PageCitationTest, ACitationOfTheOpenMeetingMovesTabAndFocusAndKeepsThePageChat) {
    const Meeting meeting = insertedMeeting();
    for (const bool compact : {false, true}) {
        // From the notepad, the other sources stay in its own tabs and don't reach the main
        // window.
        if (compact && GetParam().source != ChatCitation::Source::passage) {
            continue;
        }
        state_.applySelection(WindowSelection::meeting(meeting.id));
        settle();
        state_.pageChatOpen.set(true);
        // 999 is no case's start time. A citation without a time must overwrite it with nullopt,
        // so a focus left from before would show up here.
        state_.transcriptFocusMs.set(999);
        state_.pageTab.set(PageTab::notes);

        state_.openChatCitation(
            ChatCitation{"1", GetParam().source, meeting.id, "Weekly sync", GetParam().startMs}, compact);
        EXPECT_EQ(state_.pageTab.get(), GetParam().tab) << "compact " << compact;
        // The focus takes the start time even where the tab isn't the transcript, as with the
        // notes case of 5000.
        EXPECT_EQ(state_.transcriptFocusMs.get(), GetParam().startMs) << "compact " << compact;
        EXPECT_TRUE(state_.pageChatOpen.get());
        EXPECT_EQ(state_.selection.get(), WindowSelection::meeting(meeting.id));
    }
}

// Transcripts and passages open the transcript only when there is a moment to go to, and the
// enhanced notes otherwise. For notes and enhanced the time has no say in the tab.
INSTANTIATE_TEST_SUITE_P(
    Sources, PageCitationTest,
    ::testing::Values(PageCitationCase{ChatCitation::Source::transcript, 61000, PageTab::transcript},
                      PageCitationCase{ChatCitation::Source::transcript, std::nullopt, PageTab::enhanced},
                      PageCitationCase{ChatCitation::Source::passage, 5000, PageTab::transcript},
                      PageCitationCase{ChatCitation::Source::passage, std::nullopt, PageTab::enhanced},
                      PageCitationCase{ChatCitation::Source::notes, 5000, PageTab::notes},
                      PageCitationCase{ChatCitation::Source::notes, std::nullopt, PageTab::notes},
                      PageCitationCase{ChatCitation::Source::enhanced, 5000, PageTab::enhanced},
                      PageCitationCase{ChatCitation::Source::enhanced, std::nullopt, PageTab::enhanced}));

TEST_F(ChatPanelsTest, ACitationOfAnotherMeetingClosesThePageChatAndOpensThatMeeting) {
    const Meeting open = insertedMeeting("A");
    const Meeting cited = insertedMeeting("B");
    state_.applySelection(WindowSelection::meeting(open.id));
    settle();
    state_.pageChatOpen.set(true);

    // The cited meeting isn't the open one, so the page chat, which belongs to the open one, has
    // to close.
    state_.openChatCitation(ChatCitation{"2", ChatCitation::Source::transcript, cited.id, "B", 1500}, false);
    EXPECT_FALSE(state_.pageChatOpen.get());
    EXPECT_EQ(state_.selection.get(), WindowSelection::meeting(cited.id));
    EXPECT_EQ(state_.pageTab.get(), PageTab::transcript);
    EXPECT_EQ(state_.transcriptFocusMs.get(), 1500);
    // Selection, tab and focus change at once, as checked above, but the meeting itself is loaded
    // later and needs the settle.
    settle();
    ASSERT_TRUE(state_.selectedMeeting.get().has_value());
    EXPECT_EQ(state_.selectedMeeting.get()->meeting.id, cited.id);
}

TEST_F(ChatPanelsTest, TheNotepadShowsItsOwnCitationsAndLeavesTheMainWindowAlone) {
    const Meeting meeting = insertedMeeting();
    const struct {
        ChatCitation::Source source;
        std::optional<std::int64_t> startMs;
        PageTab tab;
    } cases[] = {
        {ChatCitation::Source::notes, std::nullopt, PageTab::notes},
        {ChatCitation::Source::transcript, 42000, PageTab::transcript},
        {ChatCitation::Source::enhanced, std::nullopt, PageTab::enhanced},
        {ChatCitation::Source::transcript, std::nullopt, PageTab::transcript},
    };
    for (const auto& item : cases) {
        state_.openChatCitation(ChatCitation{"1", item.source, meeting.id, "Weekly sync", item.startMs},
                                true);
        EXPECT_EQ(state_.notepadTab.get(), item.tab);
        EXPECT_EQ(state_.notepadChatFocusMs.get(), item.startMs);
        // Nothing was selected before, so any selection or tab change would have come from the
        // citation.
        EXPECT_EQ(state_.selection.get(), std::nullopt);
        EXPECT_EQ(state_.pageTab.get(), PageTab::notes);
    }
}

} // namespace
} // namespace tamsel::app::testing
