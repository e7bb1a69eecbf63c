/*
 * Opens observation streams on the fixture's store, writes through the same store and checks which
 * results each stream delivers. A stream starts with the current result and brings a new one after
 * commits to the tables it watches, until it is cancelled, dropped or ended by a decoding error.
 * Most steps read one element before the next write, because a stream left unread may skip to a
 * later result. Reads that have to wait go through nextWithin, which bounds the wait.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "Core/Model/DecodingError.h"
#include "Core/Store/DatabaseError.h"
#include "Core/Store/DatabaseObservation.h"
#include "Core/Store/Store.h"
#include "tests/Core/Store/StoreTestSupport.h"

namespace tamsel {
namespace {

using testing::newDictation;
using testing::newSegment;
using Channel = Segment::Channel;

// The stream's next element, or nullopt (and a cancelled stream) after a generous wait,
// so that a missing delivery fails the test instead of hanging it.
template <typename Stream>
auto nextWithin(Stream& stream, std::chrono::seconds timeout = std::chrono::seconds(10)) {
    std::stop_source expired;
    // The timer must be declared after the stop source it refers to. On return its destructor
    // requests a stop and joins, which wakes the wait below at once, so a quick delivery does not
    // cost the full timeout.
    std::jthread timer([&expired, timeout](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The predicate stays false, so the wait ends by timeout or by the stop request alone; the
        // check after it tells the two apart, and only a timeout cancels the read.
        wake.wait_for(lock, stop, timeout, [] { return false; });
        if (!stop.stop_requested()) {
            expired.request_stop();
        }
    });
    return stream.next(expired.get_token());
}

std::vector<platform::UUID> ids(const std::vector<Dictation>& dictations) {
    std::vector<platform::UUID> result;
    for (const Dictation& dictation : dictations) {
        result.push_back(dictation.id);
    }
    return result;
}

class StoreObservationTests : public testing::StoreTest {};

TEST_F(StoreObservationTests, MeetingRowsComeAtOnceAndAgainAfterASegmentCommit) {
    Meeting meeting = insertedMeeting("Sync");
    auto rows = store_.observeMeetingRows();
    auto first = nextWithin(rows);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ(first->at(0).preview, std::nullopt);

    store_.commitSegments({newSegment(meeting.id, Channel::you, 0, 500, "hello there")}, meeting.id,
                          Channel::you, 0, 16000);
    auto second = nextWithin(rows);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->at(0).preview, "hello there");

    store_.renameMeeting(meeting.id, "Budget");
    EXPECT_EQ(nextWithin(rows).value().at(0).title, "Budget");
    store_.saveUserNotes("- agenda", meeting.id);
    // The preview now comes from the notes instead of the transcript, with the list marker of "-
    // agenda" removed.
    EXPECT_EQ(nextWithin(rows).value().at(0).preview, "agenda");

    rows.cancel();
    EXPECT_EQ(rows.next(), std::nullopt);
}

TEST_F(StoreObservationTests, DictationsFollowInsertsAndDeletesButNotFailedWrites) {
    Dictation existing =
        newDictation("existing", std::nullopt, platform::Date::fromMillisecondsSince1970(1000));
    store_.insert(existing);
    auto stream = store_.observeDictations();
    EXPECT_EQ(ids(nextWithin(stream).value()), std::vector<platform::UUID>{existing.id});

    // A rolled-back write delivers nothing: the next delivery already holds the later insert.
    EXPECT_THROW(store_.insert(existing), DatabaseError);
    Dictation added = newDictation("added", std::nullopt, platform::Date::fromMillisecondsSince1970(2000));
    store_.insert(added);
    EXPECT_EQ(ids(nextWithin(stream).value()), (std::vector<platform::UUID>{added.id, existing.id}));

    store_.deleteDictation(added.id);
    EXPECT_EQ(ids(nextWithin(stream).value()), std::vector<platform::UUID>{existing.id});
}

TEST_F(StoreObservationTests, AnUnreadStreamHoldsNoWriterBackAndEndsOnTheLatestResult) {
    auto vocabulary = store_.observeVocabulary();
    for (int index = 0; index < 50; ++index) {
        // Three digits in each term make alphabetical order and insertion order agree, so "term
        // 149" is last in either. With plain 0 to 49, "term 9" would sort after "term 49".
        store_.insertVocabularyEntry("term " + std::to_string(100 + index), std::nullopt);
    }
    std::size_t deliveries = 0;
    std::vector<VocabularyEntry> latest;
    while (latest.size() < 50) {
        auto next = nextWithin(vocabulary);
        ASSERT_TRUE(next);
        latest = std::move(*next);
        ++deliveries;
    }
    // At most one delivery for the first, empty result and one for each of the 50 inserts; fewer
    // when results were merged.
    EXPECT_LE(deliveries, 51u);
    EXPECT_EQ(latest.back().term, "term 149");
}

TEST_F(StoreObservationTests, TwoConsumersGetIndependentStreams) {
    auto first = store_.observeVocabulary();
    auto second = store_.observeVocabulary();
    EXPECT_EQ(nextWithin(first), std::vector<VocabularyEntry>{});
    first.cancel();
    store_.insertVocabularyEntry("Tamsel", std::nullopt);
    // The second stream still has its own first result, then the insert.
    EXPECT_EQ(nextWithin(second), std::vector<VocabularyEntry>{});
    EXPECT_EQ(nextWithin(second).value().size(), 1u);
    EXPECT_EQ(first.next(), std::nullopt);
}

TEST_F(StoreObservationTests, AChatThreadThatNoLongerDecodesEndsTheStreamWithTheError) {
    Meeting meeting = insertedMeeting();
    auto chat = store_.observeChat(meeting.id);
    EXPECT_EQ(nextWithin(chat), std::vector<MeetingChat>{});

    MeetingChat request = MeetingChat::make(meeting.id, MeetingChat::Kind::question, "why?", std::nullopt, 0);
    request.createdAt = platform::Date::fromMillisecondsSince1970(1'700'000'000'000);
    store_.insertChat(request, std::nullopt);
    EXPECT_EQ(nextWithin(chat), std::vector<MeetingChat>{request});

    store_.write([&](Database& database) {
        database.execute("UPDATE meetingChat SET passages = 'broken' WHERE id = ?", {request.id});
    });
    // The decoding error is thrown to the reader once. After it the stream has ended, so the next
    // read returns nullopt without waiting.
    EXPECT_THROW(nextWithin(chat), DecodingError);
    EXPECT_EQ(chat.next(), std::nullopt);
}

TEST_F(StoreObservationTests, ADeletedMeetingEmptiesItsChatStream) {
    Meeting meeting = insertedMeeting();
    store_.insertChat(MeetingChat::make(meeting.id, MeetingChat::Kind::question, "why?", std::nullopt, 0),
                      std::nullopt);
    auto chat = store_.observeChat(meeting.id);
    EXPECT_EQ(nextWithin(chat).value().size(), 1u);
    // Deleting the meeting takes its chat rows along, and the stream reports that as an empty
    // result rather than by ending.
    store_.deleteMeeting(meeting.id);
    EXPECT_EQ(nextWithin(chat), std::vector<MeetingChat>{});
}

TEST_F(StoreObservationTests, EndingAStreamStopsItsQueries) {
    // Each query returns the new count, so an element's value tells how many queries have run. The
    // counter is atomic because the observation runs them on its own thread while the test reads
    // it here.
    std::atomic<int> runs = 0;
    // The deleter does nothing because the queue belongs to the store, which has to outlive the
    // stream.
    auto stream = observeQuery<int, false>(std::shared_ptr<DatabaseQueue>(&store_.dbQueue(), [](auto*) {}),
                                           {"vocabulary"}, [&runs](Database&) { return ++runs; });
    EXPECT_EQ(nextWithin(stream), 1);
    store_.insertVocabularyEntry("one", std::nullopt);
    EXPECT_EQ(nextWithin(stream), 2);
    // Other tables are not watched.
    store_.insert(newDictation("unwatched"));
    store_.insertVocabularyEntry("two", std::nullopt);
    EXPECT_EQ(nextWithin(stream), 3);

    // Once cancelling returns, the observation's thread is gone: no later commit runs it.
    stream.cancel();
    store_.insertVocabularyEntry("three", std::nullopt);
    EXPECT_EQ(runs, 3);

    // Dropping a stream ends it the same way.
    {
        auto dropped =
            observeQuery<int, false>(std::shared_ptr<DatabaseQueue>(&store_.dbQueue(), [](auto*) {}),
                                     {"vocabulary"}, [&runs](Database&) { return ++runs; });
        EXPECT_EQ(nextWithin(dropped), 4);
    }
    store_.insertVocabularyEntry("four", std::nullopt);
    EXPECT_EQ(runs, 4);
}

} // namespace
} // namespace tamsel
