/*
 * Covers the question thread kept for each meeting: inserting a request, saving its answer,
 * failing it and replacing it by a retry. A request is inserted as pending and leaves that state
 * through updateChat or failInterruptedChats, and a meeting holds one pending request at a time.
 * Tests that insert several therefore have to settle each one before the next. They change their
 * local copy alongside the store and compare whole values, which makes unexpected changes visible
 * too.
 */
#include <gtest/gtest.h>

#include "Core/Model/DecodingError.h"
#include "Core/Store/DatabaseError.h"
#include "Core/Store/Store.h"
#include "tests/Core/Store/StoreTestSupport.h"

namespace tamsel {
namespace {

using ChatState = MeetingChat::State;

// The store keeps times to the millisecond.
platform::Date nowInMilliseconds() {
    // Passing through whole milliseconds drops the finer part of the clock. Otherwise a chat read
    // back would not equal the one inserted.
    return platform::Date::fromMillisecondsSince1970(platform::Date::now().millisecondsSince1970());
}

// For requests on a meeting other than the fixture's own, which request() is tied to.
MeetingChat newChat(const platform::UUID& meetingID, std::string question) {
    MeetingChat chat =
        MeetingChat::make(meetingID, MeetingChat::Kind::question, std::move(question), std::nullopt, 0);
    chat.createdAt = nowInMilliseconds();
    return chat;
}

class StoreChatTests : public testing::StoreTest {
protected:
    // store_ belongs to the base class and exists before meeting_ is initialised, so the meeting
    // can be inserted here.
    StoreChatTests() : meeting_(insertedMeeting()) {}

    MeetingChat request(std::string question, platform::Date createdAt = nowInMilliseconds()) {
        MeetingChat chat = MeetingChat::make(meeting_.id, MeetingChat::Kind::question, std::move(question),
                                             std::nullopt, 1000);
        chat.createdAt = createdAt;
        return chat;
    }

    // Works on a copy, so the caller must assign the result back if it wants to compare it with
    // the thread later.
    MeetingChat answered(MeetingChat chat, std::vector<ChatPassage> passages = {}) {
        chat.state = ChatState::answered;
        chat.answer = "Because [P1].";
        chat.passages = std::move(passages);
        store_.updateChat(chat);
        return chat;
    }

    std::vector<MeetingChat> thread() { return store_.meetingChat(meeting_.id); }

    Meeting meeting_;
};

// All three share one creation time, so only the order of insertion can decide between them.
TEST_F(StoreChatTests, AThreadReadsBackInCreationThenInsertionOrderWithoutAnswersUntilUpdated) {
    const platform::Date sameMoment = platform::Date::fromMillisecondsSince1970(1'700'000'000'123);
    std::vector<MeetingChat> chats{request("one", sameMoment), request("two", sameMoment),
                                   request("three", sameMoment)};
    chats[2].kind = MeetingChat::Kind::catchUp;
    chats[2].sinceMs = 500;
    // Set before the insert on purpose: the insert must ignore it, and the expected value is
    // cleared again below.
    chats[2].answer = "not written by the insert";
    for (MeetingChat& chat : chats) {
        store_.insertChat(chat, std::nullopt);
        // An earlier request must be answered before the next insert, since a second pending one
        // is refused. The last stays pending. The address comparison works because the loop
        // variable is a reference into the vector.
        if (&chat != &chats.back()) {
            chat = answered(chat);
        }
    }
    chats[2].answer.reset();
    EXPECT_EQ(thread(), chats);
    EXPECT_TRUE(store_.meetingChat(platform::UUID::random()).empty());
}

TEST_F(StoreChatTests, PassagesAreStoredCompactWithoutAbsentStartTimes) {
    MeetingChat chat = request("why?");
    store_.insertChat(chat, std::nullopt);
    chat = answered(chat);
    // Reads the raw column, so the exact JSON is checked and not only what the decoder makes of
    // it.
    auto storedText = [&] {
        return store_.read([&](Database& database) {
            return database.fetchOne("SELECT passages FROM meetingChat WHERE id = ?", {chat.id})
                ->text("passages");
        });
    };
    EXPECT_EQ(storedText(), "[]");
    EXPECT_EQ(thread().at(0).passages, std::vector<ChatPassage>{});

    // The first passage has no start time, and its JSON leaves out the startMs key instead of
    // writing null.
    chat = answered(
        chat, {{1, meeting_.id, "Sync", "notes", std::nullopt}, {2, meeting_.id, "Sync", "01:05", 65000}});
    EXPECT_EQ(storedText(), "[{\"number\":1,\"meetingID\":\"" + meeting_.id.uuidString() +
                                "\",\"title\":\"Sync\",\"at\":\"notes\"},{\"number\":2,\"meetingID\":\"" +
                                meeting_.id.uuidString() +
                                "\",\"title\":\"Sync\",\"at\":\"01:05\",\"startMs\":65000}]");
    EXPECT_EQ(thread().at(0), chat);

    // The object lacks most of its fields. Reading the thread then throws; the passage is not
    // skipped or filled with defaults.
    store_.write([&](Database& database) {
        database.execute("UPDATE meetingChat SET passages = '[{\"number\":1}]' WHERE id = ?", {chat.id});
    });
    EXPECT_THROW(thread(), DecodingError);
}

TEST_F(StoreChatTests, OnlyOnePendingRequestPerMeetingAndARetryReplacesTheFailedOne) {
    MeetingChat first = request("first");
    store_.insertChat(first, std::nullopt);
    EXPECT_THROW(store_.insertChat(request("second"), std::nullopt), DatabaseError);
    EXPECT_EQ(thread(), std::vector<MeetingChat>{first});

    // Turns the pending request into a failed one, which both frees the meeting for a new request
    // and makes this one replaceable.
    store_.failInterruptedChats();
    first.state = ChatState::failed;
    EXPECT_EQ(thread(), std::vector<MeetingChat>{first});

    MeetingChat retry = request("first");
    store_.insertChat(retry, first.id);
    EXPECT_EQ(thread(), std::vector<MeetingChat>{retry});

    // A retry whose insert fails keeps the failed request.
    store_.failInterruptedChats();
    retry.state = ChatState::failed;
    MeetingChat blocker = request("blocker");
    store_.insertChat(blocker, std::nullopt);
    // The blocker is still pending, so the insert is refused. Removing the old request and adding
    // the new one must succeed or fail together, or the failed request would be lost here.
    EXPECT_THROW(store_.insertChat(request("retry"), retry.id), DatabaseError);
    EXPECT_EQ(thread(), (std::vector<MeetingChat>{retry, blocker}));
}

TEST_F(StoreChatTests, OnlyAFailedRequestOfTheSameMeetingIsReplaced) {
    MeetingChat done = request("done");
    store_.insertChat(done, std::nullopt);
    done = answered(done);
    Meeting other = insertedMeeting();
    MeetingChat foreign = newChat(other.id, "elsewhere");
    store_.insertChat(foreign, std::nullopt);
    // Works across all meetings: the request of the other meeting fails as well.
    store_.failInterruptedChats();
    foreign.state = ChatState::failed;

    MeetingChat next = request("next");
    // The request named for replacement is already answered, so it stays and the new one is simply
    // added.
    store_.insertChat(next, done.id);
    // Without this, "next" would still be pending and block "last".
    store_.failInterruptedChats();
    next.state = ChatState::failed;
    MeetingChat last = request("last");
    // This one has failed but belongs to another meeting, so it stays too.
    store_.insertChat(last, foreign.id);
    EXPECT_EQ(thread(), (std::vector<MeetingChat>{done, next, last}));
    EXPECT_EQ(store_.meetingChat(other.id), std::vector<MeetingChat>{foreign});

    // An answer saved after launch failed its request still counts.
    next = answered(next);
    EXPECT_EQ(thread().at(1), next);
    EXPECT_THROW(store_.insertChat(MeetingChat::make(platform::UUID::random(), MeetingChat::Kind::question,
                                                     "nobody", std::nullopt, 0),
                                   std::nullopt),
                 DatabaseError);
    store_.updateChat(
        MeetingChat::make(meeting_.id, MeetingChat::Kind::question, "never stored", std::nullopt, 0));
    // Updating a request that was never inserted adds no row and raises no error. The four are
    // done, next, last and the one of the other meeting.
    EXPECT_EQ(count("meetingChat"), 4);
}

} // namespace
} // namespace tamsel
