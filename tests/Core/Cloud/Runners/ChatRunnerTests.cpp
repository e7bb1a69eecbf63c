// The chat runner on a real store with seeded meetings, against a scripted fake service on 127.0.0.1.
#include "Core/Cloud/Chat/ChatRunner.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Store/Database.h"
#include "Core/Store/Store.h"
#include "tests/Core/Cloud/CloudClientTestSupport.h"
#include "tests/Support/StoreBuilder.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {
namespace {

using testing::FakeCloudService;
using ChatKind = MeetingChat::Kind;
using ChatState = MeetingChat::State;

// Builds a reply that asks for one search per query, in the order given.
FakeCloudService::Answer chatSearches(const std::vector<std::string>& queries) {
    nlohmann::json searches = nlohmann::json::array();
    for (const std::string& query : queries) {
        searches.push_back({{"query", query}});
    }
    return FakeCloudService::json(nlohmann::json{{"searches", searches}}.dump());
}

FakeCloudService::Answer chatAnswer(const std::string& text) {
    return FakeCloudService::json(nlohmann::json{{"answer", text}}.dump());
}

// Read back, a row's creation time keeps whole milliseconds only; rows are told apart by id.
std::vector<platform::UUID> rowIDs(const std::vector<MeetingChat>& rows) {
    std::vector<platform::UUID> ids;
    for (const MeetingChat& row : rows) {
        ids.push_back(row.id);
    }
    return ids;
}

// Reads the numbers stored with the passages, which can have gaps, and not their positions in the
// row.
std::vector<std::int64_t> passageNumbers(const MeetingChat& row) {
    std::vector<std::int64_t> numbers;
    for (const ChatPassage& passage : row.passages) {
        numbers.push_back(passage.number);
    }
    return numbers;
}

class ChatRunnerTest : public ::testing::Test {
protected:
    // Calls builder_, so builder_ has to be declared before meeting_. The start lies later than
    // those of the meetings from seedOthers, which count up from 0 in steps of 600.
    ChatRunnerTest() : meeting_(builder_.meeting("Planning", tamsel::testing::onMarch14(9 * 3'600.0))) {}

    const Store& store() const { return builder_.store(); }

    // Other meetings, each with one passage about `topic`.
    void seedOthers(const std::string& topic, int count) {
        // Titles carry the index, as in "hiring 0", and each passage starts at 30'000 ms, which
        // reads as 0:30.
        for (int index = 0; index < count; ++index) {
            const Meeting other = builder_.meeting(topic + " " + std::to_string(index),
                                                   tamsel::testing::onMarch14(index * 600.0));
            builder_.say(other, Segment::Channel::others, {"we discussed the " + topic}, 30'000);
        }
    }

    // A stored row of the meeting in its final state.
    MeetingChat storeRow(ChatKind kind, ChatState state, std::optional<std::string> answer = std::nullopt,
                         std::int64_t throughMs = 0, std::vector<ChatPassage> passages = {}) {
        // Only a question gets a text and only a catch-up gets a starting point, here 0.
        MeetingChat row = MeetingChat::make(
            meeting_.id, kind, kind == ChatKind::question ? "Earlier?" : "",
            kind == ChatKind::catchUp ? std::optional<std::int64_t>(0) : std::nullopt, throughMs);
        // The row goes in first and receives its final state through an update, the same two steps
        // a run takes. For a pending row the update is skipped, so an answer or passages passed
        // with that state would not reach the store.
        store().insertChat(row, std::nullopt);
        row.state = state;
        row.answer = std::move(answer);
        row.passages = std::move(passages);
        if (state != ChatState::pending) {
            store().updateChat(row);
        }
        return row;
    }

    void run(ChatKind kind, const std::string& question = "What was decided?",
             const std::optional<platform::UUID>& retryID = std::nullopt) {
        // The callback only counts, so pendingCalls_ tells how often a run got as far as having a
        // pending row.
        runner_.run(meeting_.id, kind, question, {}, retryID, [this] { ++pendingCalls_; });
    }

    // Reads the store afresh on every call, so the tests see what was written and not what the
    // runner holds in memory.
    std::vector<MeetingChat> thread() const { return store().meetingChat(meeting_.id); }

    std::vector<nlohmann::json> bodies() const {
        std::vector<nlohmann::json> result;
        for (const testing::LoopbackRequest& request : service_.requests("/v1/chat")) {
            result.push_back(nlohmann::json::parse(request.body));
        }
        return result;
    }

    // Declaration order is construction order: the folder comes before the store in it, the
    // service before its client, and both client and store before the runner.
    tamsel::testing::TemporaryDirectory folder_;
    tamsel::testing::StoreBuilder builder_{folder_.path()};
    Meeting meeting_;
    FakeCloudService service_;
    TamselAPI cloud_ = testing::cloudClientOf(service_);
    ChatRunner runner_{cloud_, builder_.store()};
    int pendingCalls_ = 0;
};

TEST_F(ChatRunnerTest, NothingHappensWhileARequestIsPendingOrWithoutItsMeetingOrFailedRow) {
    // Scripted although no request is expected: one sent by mistake would get an answer and show
    // up in the thread.
    service_.script("/v1/chat", {chatAnswer("Yes.")});
    const MeetingChat answered = storeRow(ChatKind::question, ChatState::answered, "Earlier answer.");
    // A retry of a row that is not failed, or not there.
    run(ChatKind::question, "Again?", answered.id);
    run(ChatKind::question, "Again?", platform::UUID::random());
    // Called directly because run() always passes the seeded meeting.
    runner_.run(platform::UUID::random(), ChatKind::question, "Q", {}, std::nullopt,
                [this] { ++pendingCalls_; });
    // Stored only now, as a pending row blocks every run on the meeting and would hide the reasons
    // tested above. It stops questions and catch-ups alike.
    const MeetingChat pending = storeRow(ChatKind::question, ChatState::pending);
    run(ChatKind::question);
    run(ChatKind::catchUp);

    EXPECT_EQ(rowIDs(thread()), (std::vector<platform::UUID>{answered.id, pending.id}));
    EXPECT_EQ(pendingCalls_, 0);
    EXPECT_TRUE(service_.requests().empty());
}

TEST_F(ChatRunnerTest, AFirstCatchUpWhereOnlyYouSpokeIsAnsweredLocallyOnce) {
    // Only the words of others count as news, so your own give the service nothing to sum up.
    builder_.say(meeting_, Segment::Channel::you, {"just me talking"}, 0);
    run(ChatKind::catchUp, "");
    std::vector<MeetingChat> rows = thread();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, ChatState::answered);
    EXPECT_EQ(rows[0].answer, "Nothing new yet.");
    EXPECT_EQ(rows[0].sinceMs, 0);
    // Words said at 0 take throughMs to 1'000, just as words said at 800'000 take it to 801'000 in
    // the next test. The next catch-up starts from there.
    EXPECT_EQ(rows[0].throughMs, 1'000);
    EXPECT_EQ(pendingCalls_, 1);

    // The last row already says there is nothing new, so a second try adds no row and doesn't call
    // back.
    run(ChatKind::catchUp, "");
    EXPECT_EQ(thread().size(), 1u);
    EXPECT_EQ(pendingCalls_, 1);
    EXPECT_TRUE(service_.requests().empty());
}

TEST_F(ChatRunnerTest, ACatchUpSinceTheLastOneReportsNothingNewOrAsksFromThere) {
    // These words start at 724'000, before the 725'000 up to which the stored summary reaches, so
    // they are not new.
    builder_.say(meeting_, Segment::Channel::others, {"early words"}, 724'000);
    storeRow(ChatKind::catchUp, ChatState::answered, "Summary.", 725'000);
    run(ChatKind::catchUp, "");
    ASSERT_EQ(thread().size(), 2u);
    // 725'000 ms are 725 seconds, or 12:05.
    EXPECT_EQ(thread()[1].answer, "Nothing new since 12:05.");
    EXPECT_EQ(thread()[1].sinceMs, 725'000);
    run(ChatKind::catchUp, "");
    EXPECT_EQ(thread().size(), 2u);
    EXPECT_TRUE(service_.requests().empty());

    // 800'000 ms is 13:20, past the 725'000 of the last catch-up, so this time the service is
    // asked.
    builder_.say(meeting_, Segment::Channel::others, {"new words"}, 800'000);
    service_.script("/v1/chat", {chatAnswer("They said new words [13:20].")});
    // The text passed with a catch-up is not sent: the request holds just the kind and the time to
    // start from.
    run(ChatKind::catchUp, "ignored");
    ASSERT_EQ(bodies().size(), 1u);
    EXPECT_EQ(bodies()[0]["request"], nlohmann::json::parse(R"({"kind":"catchUp","since":"12:05"})"));
    // thread() returns a temporary vector, so the row is copied out of it.
    const MeetingChat last = thread().back();
    EXPECT_EQ(last.state, ChatState::answered);
    EXPECT_EQ(last.answer, "They said new words [13:20].");
    EXPECT_EQ(last.sinceMs, 725'000);
    EXPECT_EQ(last.throughMs, 801'000);
}

TEST_F(ChatRunnerTest, SearchRoundsNumberPassagesAfterTheThreadsAndKeepOnlyCitedOnes) {
    // Matches "budget" too, but belongs to the meeting being asked about.
    builder_.say(meeting_, Segment::Channel::others, {"the budget of this meeting"}, 5'000);
    seedOthers("budget", 2);
    seedOthers("hiring", 1);
    // An id of no stored meeting, so a passage that carries it can only have come from the earlier
    // row.
    const platform::UUID earlier = platform::UUID::random();
    // The thread already uses P1 and P2. New passages go on from there: the two budget ones become
    // P3 and P4, the hiring one P5.
    storeRow(ChatKind::question, ChatState::answered, "Before [P1] and [P2].", 0,
             {{1, earlier, "Earlier", "1:00", 60'000}, {2, earlier, "Earlier", "notes", std::nullopt}});
    service_.script("/v1/chat", {chatSearches({"budget"}), chatSearches({"hiring"}),
                                 chatAnswer("Budget [P3], hiring [P5, P1].")});
    run(ChatKind::question, "What about money?");

    const std::vector<nlohmann::json> sent = bodies();
    ASSERT_EQ(sent.size(), 3u);
    // Each request repeats all searches so far: none in round one, one in round two, two in round
    // three.
    for (std::size_t index = 0; index < sent.size(); ++index) {
        EXPECT_EQ(sent[index]["round"], index + 1);
        EXPECT_EQ(sent[index]["searches"].size(), index);
        EXPECT_EQ(sent[index]["request"],
                  nlohmann::json::parse(R"({"kind":"question","question":"What about money?"})"));
    }
    // The meeting's own passage is never among them.
    EXPECT_EQ(sent[2]["searches"][0]["passages"].size(), 2u);
    EXPECT_EQ(sent[2]["searches"][0]["passages"][0]["id"], "P3");
    EXPECT_EQ(sent[2]["searches"][1]["passages"][0]["id"], "P5");
    // Earlier rows go out as question and answer only, without their passages, and the question
    // now being asked is not among them.
    EXPECT_EQ(sent[2]["thread"],
              nlohmann::json::parse(R"([{"question":"Earlier?","answer":"Before [P1] and [P2]."}])"));

    const MeetingChat last = thread().back();
    EXPECT_EQ(last.state, ChatState::answered);
    EXPECT_EQ(last.answer, "Budget [P3], hiring [P5][P1].");
    // The answer cites 3, 5 and 1. They are stored in ascending order, passage 1 is copied from
    // the earlier row, and the uncited 2 and 4 are left out.
    EXPECT_EQ(passageNumbers(last), (std::vector<std::int64_t>{1, 3, 5}));
    EXPECT_EQ(last.passages[0].meetingID, earlier);
    EXPECT_EQ(last.passages[2].title, "hiring 0");
    EXPECT_EQ(last.passages[2].at, "0:30");
    EXPECT_EQ(last.passages[2].startMs, 30'000);
}

TEST_F(ChatRunnerTest, AnAnswerCitingTheSecondOfThreePassagesKeepsItAsNumberTwo) {
    seedOthers("budget", 3);
    service_.script("/v1/chat", {chatSearches({"budget"}), chatAnswer("Only [P2].")});
    run(ChatKind::question);
    const MeetingChat last = thread().back();
    // P1 and P3 are dropped but P2 is not renumbered, as the answer's text still says [P2].
    EXPECT_EQ(passageNumbers(last), std::vector<std::int64_t>{2});
    EXPECT_EQ(bodies().at(1)["searches"][0]["passages"].size(), 3u);
}

TEST_F(ChatRunnerTest, SearchesInACatchUpOrInRoundThreeAndFailedCallsFailTheRow) {
    // Gives the catch-up something to ask about; without new words from others it would be
    // answered locally and send no request.
    builder_.say(meeting_, Segment::Channel::others, {"something new"}, 1'000);
    seedOthers("budget", 1);
    // A catch-up may not search, so it fails on its first reply. A question may search in rounds
    // one and two, and a third reply with searches fails it. "budget" finds one passage and the
    // later queries add none, hence 1 in both rows that get to search.
    const struct {
        ChatKind kind;
        std::vector<FakeCloudService::Answer> answers;
        std::size_t requests;
        std::size_t passages;
    } cases[] = {
        {ChatKind::catchUp, {chatSearches({"budget"})}, 1, 0},
        {ChatKind::question,
         {chatSearches({"budget"}), chatSearches({"more"}), chatSearches({"again"})},
         3,
         1},
        {ChatKind::question, {chatSearches({"budget"}), FakeCloudService::status(500)}, 2, 1},
        {ChatKind::question, {FakeCloudService::json(R"({"neither":1})")}, 1, 0},
    };
    // All cases share one meeting, so failed rows pile up in its thread. Unlike a pending row, a
    // failed one doesn't block the next run.
    for (const auto& item : cases) {
        service_.script("/v1/chat", item.answers);
        // The service's list of requests grows over all the cases, so each one is measured by the
        // difference.
        const std::size_t before = service_.requests().size();
        run(item.kind);
        const MeetingChat last = thread().back();
        EXPECT_EQ(last.state, ChatState::failed);
        EXPECT_EQ(last.answer, std::nullopt);
        // The passages gathered so far are written.
        EXPECT_EQ(last.passages.size(), item.passages);
        EXPECT_EQ(service_.requests().size() - before, item.requests);
    }
}

TEST_F(ChatRunnerTest, ARetryReplacesTheFailedRowAtTheThreadsEnd) {
    // Stored before the answered row, so the retry has to move to the end for the order below to
    // hold.
    const MeetingChat failed = storeRow(ChatKind::question, ChatState::failed);
    const MeetingChat answered = storeRow(ChatKind::question, ChatState::answered, "Fine.");
    service_.script("/v1/chat", {chatAnswer("Retried.")});
    run(ChatKind::question, "Once more?", failed.id);
    const std::vector<MeetingChat> rows = thread();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, answered.id);
    // The retry is a new row with an id of its own, and its question is the text passed now, not
    // the one of the failed row.
    EXPECT_NE(rows[1].id, failed.id);
    EXPECT_EQ(rows[1].question, "Once more?");
    EXPECT_EQ(rows[1].answer, "Retried.");
    EXPECT_EQ(pendingCalls_, 1);
}

TEST_F(ChatRunnerTest, ARefusedFinalWriteThrowsWithTheRowLeftPending) {
    service_.script("/v1/chat", {chatAnswer("Saved later [notes].")});
    // The trigger refuses updates only. The pending row can still be inserted, and just the write
    // of the answer fails. A TEMP trigger lives in the temp schema, so the table has to be named
    // with main.
    store().write([](Database& database) {
        database.execute("CREATE TEMP TRIGGER refuseChatUpdates BEFORE UPDATE ON main.meetingChat "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    // Filled only when SaveError is thrown, so the check below also fails if the run returns
    // normally.
    std::optional<MeetingChat> carried;
    try {
        run(ChatKind::question);
    } catch (const ChatRunner::SaveError& error) {
        carried = error.row();
    }
    ASSERT_TRUE(carried);
    // The error carries the finished row while the store still has it pending, so the answer is
    // not lost and the caller can save it later.
    EXPECT_EQ(carried->state, ChatState::answered);
    EXPECT_EQ(carried->answer, "Saved later [notes].");
    ASSERT_EQ(thread().size(), 1u);
    EXPECT_EQ(thread()[0].state, ChatState::pending);

    store().write([](Database& database) { database.execute("DROP TRIGGER temp.refuseChatUpdates"); });
    // Saving the carried row updates the pending one under the same id, so the thread keeps a
    // single row.
    store().updateChat(*carried);
    ASSERT_EQ(rowIDs(thread()), std::vector<platform::UUID>{carried->id});
    EXPECT_EQ(thread()[0].state, ChatState::answered);
    EXPECT_EQ(thread()[0].answer, carried->answer);
}

} // namespace
} // namespace tamsel
