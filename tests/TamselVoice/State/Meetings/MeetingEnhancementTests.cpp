// Cloud notes for finished meetings: one request per meeting, results stored against the notes sent.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Core/Store/Database.h"
#include "tests/TamselVoice/State/Meetings/MeetingCoordinatorTestSupport.h"

namespace tamsel::app::testing {
namespace {

using tamsel::testing::FakeCloudService;
using Failure = MeetingNotes::EnhancementFailure;

// Runs the writing of cloud notes against a scripted /v1/enhance and a store the test can inspect.
// Each test scripts an answer, starts the notes for the meeting the constructor prepares, and lets
// the main queue and the executor run with settle() or stepUntil(). The outcome is then read in
// three places: the requests the service received, the enhancement stored with the notes, and the
// operation shown in the UI state. An operation that has ended has no entry in that state, while a
// failed save keeps one until its result is stored.
class MeetingEnhancementTest : public MeetingCoordinatorTest {
protected:
    // The meeting must be ready and have notes before a test starts, because one still processing
    // gets no request, as the last test shows.
    MeetingEnhancementTest() {
        makeCoordinator();
        Meeting meeting = insertedMeeting();
        meeting.state = Meeting::State::ready;
        meeting.endedAt = meeting.startedAt.addingSeconds(1800);
        store_->update(meeting);
        // The outline holds an empty bullet, one line of text and an empty number. The request is
        // expected to carry just "Budget for March", so bare list markers are dropped before
        // sending.
        store_->saveUserNotes("-\nBudget for March\n3.", meeting.id);
        id_ = meeting.id;
    }

    MeetingEnhancementCoordinator& enhancements() { return coordinator_->enhancements(); }

    // Runs main-queue work and store steps one at a time until `reached` holds.
    bool stepUntil(const std::function<bool()>& reached) {
        // The queue is drained before each executor step and the condition is tested again after
        // either. This lets a test stop at a state that exists just between two steps, such as
        // generating. False means both ran out of work with the condition still unmet.
        while (!reached()) {
            if (queue_.runUntilIdle() > 0) {
                continue;
            }
            if (!executor_.runFirst()) {
                return false;
            }
        }
        return true;
    }

    std::optional<EnhancementOperation> operation() const {
        const auto& table = state_.enhancementOperations.get();
        const auto found = table.find(id_);
        return found == table.end() ? std::nullopt : std::optional(found->second);
    }

    MeetingNotes::Enhancement stored() const { return store_->meeting(id_)->notes.enhancement; }
    std::size_t requests() const { return cloudService_.requests("/v1/enhance").size(); }

    // A TEMP trigger belongs to the connection that created it. RAISE(ABORT) fails each update of
    // the notes table while reads still work. Call with true and then false in turn, since
    // creating a trigger that exists or dropping a missing one is an SQL error.
    void refuseNotesUpdates(bool refuse) {
        store_->write([refuse](Database& database) {
            database.execute(
                refuse ? "CREATE TEMP TRIGGER refuseNotesUpdates BEFORE UPDATE ON main.meeting_notes "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"
                       : "DROP TRIGGER temp.refuseNotesUpdates");
        });
    }

    platform::UUID id_;
};

TEST_F(MeetingEnhancementTest, WrittenNotesAreStoredFromOneRequestWithTheOutlineSent) {
    cloudService_.script("/v1/enhance",
                         {FakeCloudService::json(R"({"markdown":"## Budget","title":"Budget"})")});
    enhancements().enhanceMeeting(id_, true);
    // This second start comes before any queued work has run, so it has to join the first one; a
    // separate operation would show as a second request.
    enhancements().enhanceMeeting(id_, false);
    settle();
    ASSERT_EQ(requests(), 1u);
    const auto body = nlohmann::json::parse(cloudService_.requests("/v1/enhance")[0].body);
    EXPECT_EQ(body.at("notes"), "Budget for March");
    ASSERT_TRUE(stored().done());
    EXPECT_EQ(stored().done()->markdown, "## Budget");
    EXPECT_EQ(operation(), std::nullopt);
}

TEST_F(MeetingEnhancementTest, TheServicesRefusalsAreStoredAsTheirFailures) {
    struct Refusal {
        FakeCloudService::Answer answer;
        Failure failure;
    };
    const Refusal refusals[] = {
        {FakeCloudService::status(413), Failure(Failure::TooLong{})},
        {FakeCloudService::status(503),
         Failure(Failure::Service{"Couldn't write notes. Retry when the service is available."})},
    };
    // Both refusals hit the same meeting, so the 503 pass begins with TooLong already stored. A
    // stored failure must not block a new start.
    for (const Refusal& refusal : refusals) {
        cloudService_.script("/v1/enhance", {refusal.answer});
        enhancements().enhanceMeeting(id_, false);
        settle();
        EXPECT_EQ(stored().failure(), refusal.failure);
        EXPECT_EQ(operation(), std::nullopt);
    }
}

// Notes the user never set up are no failure: at a meeting's end nothing is sent and nothing is stored,
// so the page offers no retry; with a credential added, the next meeting's notes are written.
TEST_F(MeetingEnhancementTest, WithoutACredentialNotesAreNotAttemptedAtTheEndOfAMeeting) {
    credential_->store(false);
    cloudService_.script("/v1/enhance", {FakeCloudService::json(R"({"markdown":"## Budget"})")});
    enhancements().enhanceMeeting(id_, true);
    settle();
    EXPECT_EQ(requests(), 0u);
    EXPECT_TRUE(stored().isNone());
    EXPECT_EQ(operation(), std::nullopt);
    EXPECT_FALSE(enhancements().isRunning(id_));
    EXPECT_TRUE(logged("meeting notes not attempted: no cloud credential"));

    // The answer scripted above was not used up by the first attempt, so it serves this one.
    credential_->store(true);
    enhancements().enhanceMeeting(id_, true);
    settle();
    EXPECT_EQ(requests(), 1u);
    ASSERT_TRUE(stored().done());
}

TEST_F(MeetingEnhancementTest, TypingDuringTheRequestStoresOutlineChanged) {
    cloudService_.script("/v1/enhance", {FakeCloudService::json(R"({"markdown":"## Budget"})")});
    enhancements().enhanceMeeting(id_, false);
    // Stopping at generating puts the edit below after the start of the operation and before its
    // result is stored.
    ASSERT_TRUE(stepUntil([&] { return operation() == EnhancementOperation::generating; }));
    // Just the revision counter moves; the stored text stays the same. The counter alone must
    // therefore be enough to turn a good answer into OutlineChanged.
    state_.notesEditRevisions.modify([&](auto& revisions) { ++revisions[NotesTarget::meeting(id_)]; });
    settle();
    EXPECT_EQ(requests(), 1u);
    EXPECT_EQ(stored().failure(), Failure(Failure::OutlineChanged{}));
}

TEST_F(MeetingEnhancementTest, AFailedSaveIsRetriedWithTheSameNotesAndNoNewRequest) {
    cloudService_.script("/v1/enhance", {FakeCloudService::json(R"({"markdown":"## Budget"})")});
    enhancements().enhanceMeeting(id_, true);
    ASSERT_TRUE(stepUntil([&] { return operation() == EnhancementOperation::generating; }));
    // Refusing updates from here on lets the operation get under way first, so what fails is the
    // save of the answer.
    refuseNotesUpdates(true);
    settle();
    EXPECT_EQ(operation(), EnhancementOperation::saveFailed);
    const auto lines = messages();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("enhancement save failed: ");
    }));
    // The kept result is what the next start stores, so it must outlive the failed save.
    ASSERT_NE(enhancements().retained(id_), nullptr);

    refuseNotesUpdates(false);
    // A new start only stores the result kept.
    enhancements().enhanceMeeting(id_, false);
    settle();
    EXPECT_EQ(requests(), 1u);
    ASSERT_TRUE(stored().done());
    EXPECT_EQ(stored().done()->markdown, "## Budget");
    EXPECT_EQ(enhancements().retained(id_), nullptr);
    EXPECT_EQ(operation(), std::nullopt);

    // Without a result kept, a retry does nothing.
    enhancements().retrySavingEnhancement(id_);
    EXPECT_EQ(operation(), std::nullopt);
}

TEST_F(MeetingEnhancementTest, AMeetingStillProcessingSendsNothing) {
    // The constructor left the meeting ready, so it is put back to processing here.
    Meeting meeting = store_->meeting(id_)->meeting;
    meeting.state = Meeting::State::processing;
    store_->update(meeting);
    enhancements().enhanceMeeting(id_, false);
    settle();
    EXPECT_EQ(requests(), 0u);
    EXPECT_EQ(operation(), std::nullopt);
}

} // namespace
} // namespace tamsel::app::testing
