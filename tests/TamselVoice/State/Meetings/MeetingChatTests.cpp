// Questions over all meetings and chats about one meeting, as the UI state shows them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Store/Database.h"
#include "tests/TamselVoice/State/Meetings/MeetingCoordinatorTestSupport.h"

namespace tamsel::app::testing {
namespace {

using tamsel::testing::FakeCloudService;

FakeCloudService::Answer chatReply(const std::string& text) {
    return FakeCloudService::json(nlohmann::json{{"answer", text}}.dump());
}

std::string repeated(const std::string& unit, int times) {
    std::string text;
    for (int index = 0; index < times; ++index) {
        text += unit;
    }
    return text;
}

class MeetingChatTest : public MeetingCoordinatorTest {
protected:
    MeetingChatTest() { makeCoordinator(); }

    // Aborts updates of chat rows but lets inserts through, so an exchange can start and only
    // saving its answer fails. Call it with true before false: SQLite reports an error on dropping
    // a trigger that does not exist.
    void refuseChatUpdates(bool refuse) {
        store_->write([refuse](Database& database) {
            database.execute(refuse ? "CREATE TEMP TRIGGER refuseMeetingChatUpdates BEFORE UPDATE ON "
                                      "main.meetingChat BEGIN SELECT RAISE(ABORT, 'refused'); END"
                                    : "DROP TRIGGER temp.refuseMeetingChatUpdates");
        });
    }

    // Sends a question and settles; whether it was taken up.
    bool asked(const platform::UUID& meetingID, const std::string& question,
               MeetingChat::Kind kind = MeetingChat::Kind::question) {
        bool pendingRow = false;
        coordinator_->chat(meetingID, kind, question, std::nullopt, [&] { pendingRow = true; });
        // Read before settling, because a question that is taken up counts as pending as soon as
        // chat returns. After the settle the mark must be gone, whether the exchange worked or
        // failed.
        const bool taken = state_.chatPending.get().contains(meetingID);
        settle();
        EXPECT_FALSE(state_.chatPending.get().contains(meetingID));
        // Holds one way only: a refused question must not report a pending row, while a taken one
        // may still fail before it has a row.
        EXPECT_TRUE(!pendingRow || taken);
        return taken;
    }
};

TEST_F(MeetingChatTest, AQuestionGoesUpToFiveHundredUtf16UnitsAndNotBlank) {
    cloudService_.script("/v1/chat", {chatReply("Yes.")});
    const Meeting meeting = insertedMeeting();
    struct QuestionCase {
        const char* name;
        std::string question;
        bool taken;
    };
    // The limit counts UTF-16 units. This emoji needs a surrogate pair, so 250 of them make 500
    // units and pass, though they are 1000 bytes in UTF-8. One more letter makes 501 units and is
    // refused, though that is only 251 code points.
    const QuestionCase cases[] = {
        {"500 letters", repeated("a", 500), true},
        {"501 letters", repeated("a", 501), false},
        {"250 emoji are 500 units", repeated("\U0001F600", 250), true},
        {"250 emoji and a letter", repeated("\U0001F600", 250) + "a", false},
        {"spaces and line breaks", " \n\t ", false},
    };
    for (const QuestionCase& item : cases) {
        EXPECT_EQ(asked(meeting.id, item.question), item.taken) << item.name;
    }
    // The rule against blank text is for questions; a catch-up goes without any.
    EXPECT_TRUE(asked(meeting.id, "", MeetingChat::Kind::catchUp));
    EXPECT_EQ(state_.chatSaveError.get().count(meeting.id), 0u);
}

TEST_F(MeetingChatTest, AnAnswerThatCannotBeSavedHoldsQuestionsUntilItsSaveIsRetried) {
    cloudService_.script("/v1/chat", {chatReply("Yes.")});
    const Meeting meeting = insertedMeeting();
    refuseChatUpdates(true);
    // Taken up, since its row can be inserted; the trigger stops only the later update that stores
    // the answer.
    EXPECT_TRUE(asked(meeting.id, "Did we agree?"));
    EXPECT_EQ(state_.chatSaveError.get().at(meeting.id), "Couldn't save the answer.");
    ASSERT_TRUE(state_.unsavedChat.get().contains(meeting.id));
    EXPECT_FALSE(asked(meeting.id, "Anything else?"));
    // Still the first request alone: the held question was turned away before it reached the
    // cloud.
    EXPECT_EQ(cloudService_.requests("/v1/chat").size(), 1u);

    // A second failure keeps the row and the message.
    coordinator_->retrySavingChat(meeting.id);
    settle();
    EXPECT_TRUE(state_.unsavedChat.get().contains(meeting.id));
    EXPECT_EQ(state_.chatSaveError.get().at(meeting.id), "Couldn't save the answer.");

    // With updates allowed again, the retry stores the kept answer, clears both marks and lets
    // questions through.
    refuseChatUpdates(false);
    coordinator_->retrySavingChat(meeting.id);
    settle();
    EXPECT_FALSE(state_.unsavedChat.get().contains(meeting.id));
    EXPECT_FALSE(state_.chatSaveError.get().contains(meeting.id));
    EXPECT_EQ(store_->meetingChat(meeting.id).back().answer, "Yes.");
    EXPECT_TRUE(asked(meeting.id, "Anything else?"));
}

TEST_F(MeetingChatTest, AnExchangeThatCannotStartSaysSoUntilOneSucceeds) {
    cloudService_.script("/v1/chat", {chatReply("Yes.")});
    const Meeting meeting = insertedMeeting();
    // Refuses the insert this time, so the exchange fails before it has a row.
    store_->write([](Database& database) {
        database.execute("CREATE TEMP TRIGGER refuseMeetingChatInserts BEFORE INSERT ON main.meetingChat "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    // Counts as taken because it was pending when chat returned; the failure shows only after the
    // settle.
    EXPECT_TRUE(asked(meeting.id, "Hello?"));
    EXPECT_EQ(state_.chatSaveError.get().at(meeting.id), "Couldn't start the answer. Try again.");
    // No row, no request: a question that cannot be stored is not sent.
    EXPECT_TRUE(cloudService_.requests("/v1/chat").empty());

    store_->write([](Database& database) { database.execute("DROP TRIGGER temp.refuseMeetingChatInserts"); });
    EXPECT_TRUE(asked(meeting.id, "Hello?"));
    EXPECT_FALSE(state_.chatSaveError.get().contains(meeting.id));
}

TEST_F(MeetingChatTest, AnAskShowsItsRoundThenTheRunnersOutcome) {
    cloudService_.script("/v1/ask", {FakeCloudService::json(R"({"answer":"In March."})")});
    // Counts changes of the ask state. Two are expected below, one for the round and one for the
    // outcome, so a state that skipped the round would give one.
    Notices changes([&] { state_.askState.get(); });
    std::int64_t rounds = 0;
    coordinator_->ask("When is the launch?",
                      [&](std::int64_t made, std::vector<AskPassageWire>) { rounds = made; });
    settle();
    // The first reply already holds an answer, so no second round is made.
    EXPECT_EQ(rounds, 1);
    EXPECT_EQ(state_.askState.get(), AskState::answer("In March.", {}));
    EXPECT_EQ(changes.count(), 2);
}

} // namespace
} // namespace tamsel::app::testing
