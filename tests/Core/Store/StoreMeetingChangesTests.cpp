#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Store/DatabaseError.h"
#include "Core/Store/MeetingChangesMerge.h"
#include "Core/Store/Store.h"
#include "tests/Core/Store/StoreTestSupport.h"

namespace tamsel {
namespace {

using testing::newSegment;
using Channel = Segment::Channel;
using Fit = MeetingChangesMerge::Fit;

class StoreMeetingChangesTests : public testing::StoreTest {
protected:
    // A copy of the meeting as a whole read gives it, with its mark.
    Store::MarkedMeeting markedCopy(const platform::UUID& meetingID) {
        return *store_.markedMeeting(meetingID);
    }

    // Brings the copy up to the store through the changes since its mark; what those changes held.
    Store::MeetingChanges catchUp(Store::MarkedMeeting& copy) {
        std::optional<Store::MeetingChanges> changes =
            store_.meetingChanges(copy.whole.meeting.id, copy.mark);
        EXPECT_TRUE(changes);
        EXPECT_EQ(MeetingChangesMerge::fit(copy.mark, *changes), Fit::follows);
        Store::MeetingChanges taken = *changes;
        copy.mark = changes->mark;
        MeetingChangesMerge::apply(copy.whole, std::move(*changes));
        return taken;
    }
};

TEST_F(StoreMeetingChangesTests, ChangesSinceAMarkHoldOnlyTheSegmentsCommittedSinceAndTheRowAsItIsNow) {
    EXPECT_EQ(store_.meetingChanges(platform::UUID::random(), {}), std::nullopt);
    Meeting meeting = insertedMeeting();
    Meeting other = insertedMeeting("Other call");
    store_.commitSegments({newSegment(meeting.id, Channel::you, 0, 900, "first")}, meeting.id, Channel::you,
                          0, 16'000);
    Store::MarkedMeeting copy = markedCopy(meeting.id);

    // Another meeting's rows come between; an update of the row alone brings no segment.
    store_.commitSegments({newSegment(other.id, Channel::you, 0, 500, "elsewhere")}, Channel::you, 500);
    store_.renameMeeting(meeting.id, "Budget review");
    Store::MeetingChanges changes = catchUp(copy);
    EXPECT_TRUE(changes.segments.empty());
    EXPECT_EQ(changes.speakerTurns, std::nullopt);
    EXPECT_EQ(changes.meeting.title, "Budget review");

    const Segment later = newSegment(meeting.id, Channel::you, 1'000, 1'900, "second");
    store_.commitSegments({later}, meeting.id, Channel::you, 16'000, 32'000);
    changes = catchUp(copy);
    EXPECT_EQ(changes.segments, std::vector<Segment>{later});
    EXPECT_EQ(changes.meeting.you.processedThroughFrame, 32'000);
    EXPECT_EQ(changes.meeting.you.transcribedThroughMs, 2'000);

    // Nothing new: nothing handed over, and the mark stays where it was.
    const Store::MeetingMark mark = copy.mark;
    changes = catchUp(copy);
    EXPECT_TRUE(changes.segments.empty());
    EXPECT_EQ(copy.mark, mark);
}

TEST_F(StoreMeetingChangesTests, SpeakerTurnsComeOnlyOnceReplacedEvenByTurnsThatReuseTheRowsOfTheOldOnes) {
    Meeting meeting = insertedMeeting();
    store_.replaceSpeakerTurns({{0, 0, 400}, {1, 500, 900}}, meeting.id);
    Store::MarkedMeeting copy = markedCopy(meeting.id);
    EXPECT_EQ(catchUp(copy).speakerTurns, std::nullopt);

    // The table held only this meeting's turns, so the new rows take the numbers of the deleted ones.
    store_.replaceSpeakerTurns({{1, 0, 400}, {0, 500, 900}}, meeting.id);
    EXPECT_EQ(catchUp(copy).speakerTurns, (std::vector<SpeakerTurn>{{1, 0, 400}, {0, 500, 900}}));
    EXPECT_EQ(catchUp(copy).speakerTurns, std::nullopt);
    store_.replaceSpeakerTurns({}, meeting.id);
    EXPECT_EQ(catchUp(copy).speakerTurns, std::vector<SpeakerTurn>{});
    EXPECT_EQ(copy.whole, *store_.meeting(meeting.id));
}

// After every step of a live meeting, a copy kept up to date by the changes alone equals a whole read:
// segments out of order across commits and channels, equal starts, other meetings' rows, notes and turns.
TEST_F(StoreMeetingChangesTests, ACopyKeptByItsChangesEqualsAWholeReadAfterEveryCommit) {
    Meeting meeting = insertedMeeting();
    Meeting other = insertedMeeting("Other call");
    Store::MarkedMeeting copy = markedCopy(meeting.id);
    struct Step {
        Channel channel;
        std::vector<std::int64_t> starts;
    };
    const std::vector<Step> steps{
        {Channel::others, {0, 2'000}}, {Channel::you, {500}},      {Channel::others, {2'000, 1'000}},
        {Channel::you, {500, 500, 0}}, {Channel::others, {4'000}}, {Channel::you, {3'000, 2'000}},
        {Channel::others, {2'000}},    {Channel::you, {}},         {Channel::others, {9'000, 8'000}},
    };
    int number = 0;
    for (const Step& step : steps) {
        std::vector<Segment> batch;
        for (std::int64_t start : step.starts) {
            batch.push_back(
                newSegment(meeting.id, step.channel, start, start + 400, "s" + std::to_string(number++)));
        }
        store_.commitSegments(batch, step.channel, 10'000);
        store_.commitSegments({newSegment(other.id, step.channel, 100, 200, "elsewhere")}, step.channel,
                              10'000);
        if (number % 3 == 0) {
            store_.replaceSpeakerTurns({{number % 2, 0, 100 * number}}, meeting.id);
        }
        if (number % 4 == 0) {
            store_.saveUserNotes("notes " + std::to_string(number), meeting.id);
        }
        catchUp(copy);
        ASSERT_EQ(copy.whole, *store_.meeting(meeting.id)) << "after segment " << number;
    }
}

TEST_F(StoreMeetingChangesTests, ChangesReadFromAnotherMarkFitOnlyAsAWholeMeetingOrNotAtAll) {
    Meeting meeting = insertedMeeting();
    store_.commitSegments({newSegment(meeting.id, Channel::you, 0, 900, "first")}, Channel::you, 1'000);
    Store::MarkedMeeting copy = markedCopy(meeting.id);
    const Store::MeetingMark before = copy.mark;
    store_.commitSegments({newSegment(meeting.id, Channel::you, 1'000, 1'900, "second")}, Channel::you,
                          2'000);
    catchUp(copy);

    // A read that overlapped the one taken: from the mark before it.
    const Store::MeetingChanges overlapping = *store_.meetingChanges(meeting.id, before);
    EXPECT_EQ(MeetingChangesMerge::fit(copy.mark, overlapping), Fit::stale);

    // A mark of another store (or none) reads the meeting whole.
    testing::TemporaryDirectory elsewhere;
    Store otherStore(elsewhere.path());
    const Meeting foreignMeeting = testing::newMeeting();
    otherStore.insert(foreignMeeting);
    const Store::MeetingMark foreign = otherStore.markedMeeting(foreignMeeting.id)->mark;
    for (const Store::MeetingMark& since : {foreign, Store::MeetingMark{}}) {
        Store::MeetingChanges all = *store_.meetingChanges(meeting.id, since);
        EXPECT_EQ(MeetingChangesMerge::fit(copy.mark, all), Fit::whole);
        EXPECT_EQ(MeetingChangesMerge::whole(std::move(all)), copy.whole);
    }
}

TEST_F(StoreMeetingChangesTests, CommitCountsAreReadOnlyInsideAnOperationOfTheirQueue) {
    EXPECT_THROW(store_.dbQueue().commitsChanging("segment"), DatabaseError);
    const std::uint64_t before =
        store_.read([&](Database&) { return store_.dbQueue().commitsChanging("meeting"); });
    insertedMeeting();
    EXPECT_EQ(store_.read([&](Database&) { return store_.dbQueue().commitsChanging("meeting"); }),
              before + 1);
}

} // namespace
} // namespace tamsel
