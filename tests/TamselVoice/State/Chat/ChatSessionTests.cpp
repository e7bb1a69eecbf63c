/*
 * Drives a ChatSession against a real AppState whose send closure is replaced by a recorder, so
 * nothing is asked of a model. A submit, catch-up or retry passes from the session through
 * state_.sendMeetingChat into sent_, and the test then runs the stored callback by hand to play
 * the moment the pending row appears. That split lets the cases change the field, or destroy the
 * session, between the send and the callback. Panel flags, pending meetings and unsaved answers
 * live in the shared state, not in the session.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TamselVoice/State/Chat/ChatSession.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

// One call of the state's send closure, with the callback the coordinator runs once the row exists.
struct SentChat {
    platform::UUID meetingID;
    MeetingChat::Kind kind = MeetingChat::Kind::question;
    std::string text;
    std::optional<platform::UUID> retryID;
    Completion pendingRowExists;
};

class ChatSessionTest : public AppStateTest {
protected:
    // The closure captures the fixture, so it must not be called after the fixture is gone. The
    // last completion is ignored; the cases here end at the pending row.
    ChatSessionTest() {
        state_.sendMeetingChat = [this](const platform::UUID& meetingID, MeetingChat::Kind kind,
                                        const std::string& text, const std::optional<platform::UUID>& retryID,
                                        Completion pendingRowExists, Completion) {
            // The callback is kept and not run, which leaves the send halfway until a test
            // continues it.
            sent_.push_back({meetingID, kind, text, retryID, std::move(pendingRowExists)});
        };
    }

    platform::UUID meeting_ = platform::UUID::random();
    std::vector<SentChat> sent_;
};

TEST_F(ChatSessionTest, ASubmitSendsTheTrimmedQuestionOpensThePanelAndEmptiesTheFieldOnceItIsPending) {
    // The last argument picks the panel: false is the page's, true the compact one of the notepad.
    ChatSession session(state_, meeting_, false);
    int cleared = 0;
    session.questionCleared = [&] { ++cleared; };
    session.setQuestion("  What was decided?\n");
    session.submit();

    ASSERT_EQ(sent_.size(), 1U);
    EXPECT_EQ(sent_[0].meetingID, meeting_);
    EXPECT_EQ(sent_[0].kind, MeetingChat::Kind::question);
    EXPECT_EQ(sent_[0].text, "What was decided?");
    EXPECT_EQ(sent_[0].retryID, std::nullopt);
    EXPECT_TRUE(state_.pageChatOpen.get());
    EXPECT_FALSE(state_.notepadChatOpen.get());
    // The field keeps its text, spaces included, until the row exists, so a question isn't lost if
    // the send never gets that far.
    EXPECT_EQ(session.question(), "  What was decided?\n");

    sent_[0].pendingRowExists();
    EXPECT_EQ(session.question(), "");
    EXPECT_EQ(cleared, 1);
}

TEST_F(ChatSessionTest, TextTypedBeforeTheRowIsPendingStays) {
    ChatSession session(state_, meeting_, true);
    session.setQuestion("Who owns it?");
    session.submit();
    // The text no longer matches the question that was sent, so the callback must leave it alone.
    session.setQuestion("Who owns it? And when");
    sent_.at(0).pendingRowExists();
    EXPECT_EQ(session.question(), "Who owns it? And when");
    EXPECT_TRUE(state_.notepadChatOpen.get());
}

TEST_F(ChatSessionTest, ACatchUpGoesWithAnEmptyFieldAndARetryNeverTouchesTheField) {
    ChatSession session(state_, meeting_, false);
    session.catchUp();
    ASSERT_EQ(sent_.size(), 1U);
    EXPECT_EQ(sent_[0].kind, MeetingChat::Kind::catchUp);
    EXPECT_EQ(sent_[0].text, "");

    MeetingChat failed = MeetingChat::make(meeting_, MeetingChat::Kind::question, "Who owns it?", {}, 0);
    failed.state = MeetingChat::State::failed;
    // The field holds exactly the retried question. Were a retry treated as a new send, the match
    // would empty the field, so this text is the one that tells the two apart.
    session.setQuestion("Who owns it?");
    session.retry(failed);
    ASSERT_EQ(sent_.size(), 2U);
    EXPECT_EQ(sent_[1].text, "Who owns it?");
    EXPECT_EQ(sent_[1].retryID, failed.id);
    sent_[1].pendingRowExists();
    EXPECT_EQ(session.question(), "Who owns it?");
}

TEST_F(ChatSessionTest, NothingGoesAndThePanelStaysAsItWasWhileTheMeetingIsBusy) {
    // The three rows share one id, as copies of the same chat in different states.
    MeetingChat waiting = MeetingChat::make(meeting_, MeetingChat::Kind::question, "First?", {}, 0);
    MeetingChat unsaved = waiting;
    unsaved.state = MeetingChat::State::answered;
    MeetingChat failed = waiting;
    failed.state = MeetingChat::State::failed;
    struct BusyCase {
        const char* name;
        std::function<void(AppState&)> arrange;
    };
    const BusyCase cases[] = {
        {"a pending row", [&](AppState& state) { state.pageChat.set({waiting}); }},
        {"the meeting in chatPending", [&](AppState& state) { state.chatPending.set({meeting_}); }},
        {"an unsaved answer",
         [&](AppState& state) {
             state.unsavedChat.set({{meeting_, unsaved}});
         }},
    };
    for (const BusyCase& item : cases) {
        // The state outlives each pass, so all three sources of busyness are emptied before one is
        // set; otherwise a case could pass because of the one before it.
        state_.pageChat.set({});
        state_.chatPending.set({});
        state_.unsavedChat.set({});
        item.arrange(state_);
        ChatSession session(state_, meeting_, false);
        session.setQuestion("Second?");
        session.submit();
        session.catchUp();
        session.retry(failed);
        EXPECT_TRUE(sent_.empty()) << item.name;
        // The panel opens only with an accepted send, so a refused one must leave the flag false.
        EXPECT_FALSE(state_.pageChatOpen.get()) << item.name;
    }
    // Refused questions are silent too.
    ChatSession session(state_, meeting_, false);
    // The last case left its unsaved answer behind. It has to go, or the meeting would still be
    // busy and the blank text wouldn't be the reason for the refusal.
    state_.unsavedChat.set({});
    session.setQuestion(" \n");
    session.submit();
    EXPECT_TRUE(sent_.empty());
    EXPECT_FALSE(state_.pageChatOpen.get());
}

TEST_F(ChatSessionTest, APendingCallbackAfterThePanelHasGoneDoesNothing) {
    auto session = std::make_unique<ChatSession>(state_, meeting_, false);
    session->setQuestion("Gone?");
    session->submit();
    // The recorder still owns the callback after the session is destroyed, so the callback has to
    // notice that its session is gone. Reaching the end without a crash is the whole check.
    session.reset();
    sent_.at(0).pendingRowExists();
    SUCCEED();
}

TEST_F(ChatSessionTest, EscapeClosesOnlyThePanelOfItsOwnWindow) {
    // Both windows need a number of their own here, as the session compares the key's window with
    // that of its own panel.
    state_.pageChatWindowNumber = 11;
    state_.notepadChatWindowNumber = 22;
    ChatSession page(state_, meeting_, false);
    page.reopen();
    // The notepad's window has the key focus: the page's panel stays and the key goes on.
    EXPECT_FALSE(page.escape(22));
    EXPECT_TRUE(state_.pageChatOpen.get());
    EXPECT_TRUE(page.escape(11));
    EXPECT_FALSE(state_.pageChatOpen.get());
}

TEST_F(ChatSessionTest, ACitationClosesThePanelAndOpensTheCitedMoment) {
    // The meeting has to be in the store, as the citation selects it in the main window.
    const Meeting meeting = insertedMeeting();
    ChatSession session(state_, meeting.id, false);
    session.reopen();
    ChatCitation citation{"12:04", ChatCitation::Source::transcript, meeting.id, meeting.title, 724000};
    session.cite(citation);
    EXPECT_FALSE(state_.pageChatOpen.get());
    EXPECT_EQ(state_.selection.get(), WindowSelection::meeting(meeting.id));
    EXPECT_EQ(state_.transcriptFocusMs.get(), 724000);
    EXPECT_EQ(state_.pageTab.get(), PageTab::transcript);
}

TEST_F(ChatSessionTest, TheMeasuredHeightIsWrittenOnlyWhenItChanges) {
    ChatSession session(state_, meeting_, true);
    // 214 is the height for a thread not measured yet. Once 600 is measured, the compact cap gives
    // 330.
    EXPECT_DOUBLE_EQ(session.sheetHeight(1000), 214);
    EXPECT_TRUE(session.setThreadHeight(600));
    // The second identical height reports no change, so a caller that lays out again on true
    // doesn't loop.
    EXPECT_FALSE(session.setThreadHeight(600));
    EXPECT_DOUBLE_EQ(session.sheetHeight(1000), 330);
}

TEST_F(ChatSessionTest, RetrySavingIsOfferedForAnUnsavedAnswerAndLockedWhilePending) {
    ChatSession session(state_, meeting_, false);
    EXPECT_FALSE(session.hasUnsavedAnswer());
    EXPECT_EQ(session.saveError(), std::nullopt);
    MeetingChat unsaved = MeetingChat::make(meeting_, MeetingChat::Kind::question, "First?", {}, 0);
    state_.unsavedChat.set({{meeting_, unsaved}});
    state_.chatSaveError.set({{meeting_, "Couldn't save the answer."}});
    EXPECT_TRUE(session.hasUnsavedAnswer());
    EXPECT_EQ(session.saveError(), "Couldn't save the answer.");
    EXPECT_TRUE(session.retrySavingEnabled());
    // Pending locks the button but doesn't withdraw the offer, which depends on the unsaved answer
    // alone.
    state_.chatPending.set({meeting_});
    EXPECT_FALSE(session.retrySavingEnabled());

    std::vector<platform::UUID> retried;
    // No closure is set yet, so this call must do nothing; only the one after the assignment is
    // recorded.
    session.retrySaving();
    state_.retrySavingMeetingChat = [&](const platform::UUID& id, Completion) { retried.push_back(id); };
    session.retrySaving();
    EXPECT_EQ(retried, std::vector<platform::UUID>{meeting_});
}

} // namespace
} // namespace tamsel::app::testing
