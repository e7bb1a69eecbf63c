/*
 * Exercises how the store tracks a meeting's transcription: frames saved, then processed in
 * windows, then the meeting marked ready. Calls go through the fixture's store_, and tests reread
 * the record or count rows to see what was really stored, also after a refused call. One rule
 * recurs: a commit must start exactly where the channel's stored progress ends, so the order of
 * commits within a test matters. Expected values convert frames to milliseconds at 16 frames per
 * millisecond, rounding down for progress and up for the latest allowed segment end.
 */
#include <limits>

#include <gtest/gtest.h>

#include "Core/Store/Store.h"
#include "tests/Core/Store/StoreTestSupport.h"

namespace tamsel {
namespace {

using testing::newMeeting;
using testing::newSegment;
using Channel = Segment::Channel;
using DurabilityError = StoreDurabilityError;

// Ten minutes after the start time newMeeting() gives, so a meeting closed with it ends after it
// began.
const platform::Date endTime = platform::Date::fromMillisecondsSince1970(1'700'000'600'000);

// Turns a thrown durability error into a value that EXPECT_EQ can compare. Exceptions of another
// type pass through and fail the test. When nothing is thrown, ADD_FAILURE has already failed the
// test, so the value returned afterwards only satisfies the signature, even if it happens to match
// the expected case.
DurabilityError::Case failure(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const DurabilityError& error) {
        return error.value();
    }
    ADD_FAILURE() << "no durability error";
    return DurabilityError::invalidFrameRange;
}

class StoreProgressTests : public testing::StoreTest {
protected:
    // An ended meeting waiting for transcription, saved through the given frames.
    Meeting processingMeeting(std::int64_t startedAtMs, std::int64_t you = 32000,
                              std::int64_t others = 32000) {
        Meeting meeting = newMeeting();
        meeting.startedAt = platform::Date::fromMillisecondsSince1970(startedAtMs);
        store_.insert(meeting);
        store_.setSavedFrames(meeting.id, you, others, endTime, std::nullopt, std::nullopt);
        // Reread rather than returned from the local copy, because setSavedFrames changes the
        // state, the end and the frame counts in the store only.
        return *store_.meetingRecord(meeting.id);
    }
};

TEST_F(StoreProgressTests, ACommitAdvancesTheFramesOnceAndARepeatStoresNoDuplicate) {
    Meeting meeting = insertedMeeting();
    std::vector<Segment> segments{newSegment(meeting.id, Channel::you, 0, 400, "hello"),
                                  newSegment(meeting.id, Channel::you, 500, 1001, "there")};
    // 16001 frames are 1000.06 ms. Progress rounds down to 1000, while the second segment may end
    // at 1001, the rounded-up bound.
    store_.commitSegments(segments, meeting.id, Channel::you, 0, 16001);

    Meeting stored = *store_.meetingRecord(meeting.id);
    EXPECT_EQ(stored.you.processedThroughFrame, 16001);
    EXPECT_EQ(stored.you.transcribedThroughMs, 1000);
    EXPECT_EQ(stored.others, meeting.others);
    EXPECT_EQ(store_.meeting(meeting.id)->segments, segments);

    // The repeat starts at frame 0 but the stored progress is now 16001, so it is refused before a
    // second copy of the segments is stored. A caller that retries after a lost reply can
    // therefore read progressMismatch as a sign that the window may already be in.
    EXPECT_EQ(failure([&] { store_.commitSegments(segments, meeting.id, Channel::you, 0, 16001); }),
              DurabilityError::progressMismatch);
    EXPECT_EQ(count("segment"), 2);
    EXPECT_EQ(store_.meetingRecord(meeting.id), stored);

    // A stretch without speech only moves the progress on.
    store_.commitSegments({}, meeting.id, Channel::you, 16001, 20000);
    EXPECT_EQ(store_.meetingRecord(meeting.id)->you.processedThroughFrame, 20000);
}

TEST_F(StoreProgressTests, CommitsThatDoNotContinueTheStoredProgressChangeNothing) {
    Meeting meeting = newMeeting();
    // Absent progress is not the same as zero: the commit from frame 0 below is refused for this
    // channel, although 0 is where a new meeting starts.
    meeting.others.processedThroughFrame.reset();
    meeting.you.processedThroughFrame = 32000;
    meeting.you.transcribedThroughMs = 2000;
    store_.insert(meeting);
    Segment segment = newSegment(meeting.id, Channel::others, 0, 10, "x");

    EXPECT_EQ(failure([&] { store_.commitSegments({segment}, meeting.id, Channel::others, 0, 1600); }),
              DurabilityError::progressMismatch);
    // Even an empty window that would add nothing has to sit at the stored progress, here 32000.
    EXPECT_EQ(failure([&] { store_.commitSegments({}, meeting.id, Channel::you, 0, 0); }),
              DurabilityError::progressMismatch);
    // An unknown meeting is reported as a mismatch too, not as an error of its own.
    EXPECT_EQ(failure([&] { store_.commitSegments({}, platform::UUID::random(), Channel::you, 0, 16); }),
              DurabilityError::progressMismatch);
    // An empty window at the current progress is accepted and leaves the record equal, since 32000
    // / 16 gives the 2000 ms already stored.
    store_.commitSegments({}, meeting.id, Channel::you, 32000, 32000);
    EXPECT_EQ(store_.meetingRecord(meeting.id), meeting);
    EXPECT_EQ(count("segment"), 0);
}

TEST_F(StoreProgressTests, SegmentsAndWordsMustLieInsideTheCommittedWindow) {
    Meeting meeting = insertedMeeting();
    const platform::UUID id = meeting.id;
    // Window [16000, 16001): milliseconds 1000 to ceiling(16001 / 16) = 1001.
    auto segment = [&](std::int64_t startMs, std::int64_t endMs) {
        return newSegment(id, Channel::you, startMs, endMs, "x");
    };
    Segment wordOutside = segment(1000, 1001);
    wordOutside.words = {{"x", 999, 1001}};
    Segment otherChannel = segment(1000, 1001);
    otherChannel.channel = Channel::others;
    Segment otherMeeting = segment(1000, 1001);
    otherMeeting.meetingID = platform::UUID::random();

    // In order: ends past 1001, starts before 1000, ends before it starts, has a word starting at
    // 999, belongs to the other channel, belongs to another meeting. The last batch begins with a
    // valid segment, so the zero count below also shows that a batch is stored whole or not at
    // all.
    const std::vector<std::vector<Segment>> refused{
        {segment(1000, 1002)}, {segment(999, 1001)}, {segment(1001, 1000)},
        {wordOutside},         {otherChannel},       {segment(1000, 1001), otherMeeting},
    };
    // The stored progress is still 0 while the window starts at 16000, so getting invalidSegments
    // here shows that segments are judged before progress is compared.
    for (const auto& segments : refused) {
        EXPECT_EQ(failure([&] { store_.commitSegments(segments, id, Channel::you, 16000, 16001); }),
                  DurabilityError::invalidSegments);
    }
    // Frame 32000 is exactly 2000 ms, so the segment lies on the bounds, yet a window without
    // frames accepts no segments.
    EXPECT_EQ(failure([&] { store_.commitSegments({segment(2000, 2000)}, id, Channel::you, 32000, 32000); }),
              DurabilityError::invalidSegments);
    // A negative or reversed range is reported as such, ahead of the progress mismatch that the
    // second one (start 10, stored 0) would also have.
    EXPECT_EQ(failure([&] { store_.commitSegments({}, id, Channel::you, -1, 10); }),
              DurabilityError::invalidFrameRange);
    EXPECT_EQ(failure([&] { store_.commitSegments({}, id, Channel::you, 10, 9); }),
              DurabilityError::invalidFrameRange);
    EXPECT_EQ(count("segment"), 0);
    EXPECT_EQ(store_.meetingRecord(id), meeting);

    // The bounds themselves are inside, even at the largest frame count.
    const std::int64_t maximum = std::numeric_limits<std::int64_t>::max();
    // The largest count is not a multiple of 16, so its rounded-up millisecond is maximum / 16 +
    // 1. Rounding up by first adding 15 to the frame count would overflow here.
    store_.commitSegments({segment(0, 0), segment(maximum / 16 + 1, maximum / 16 + 1)}, id, Channel::you, 0,
                          maximum);
    EXPECT_EQ(count("segment"), 2);
}

TEST_F(StoreProgressTests, TheGapWindowReturnsOverlappingGapsAndZeroLengthOnesInside) {
    Meeting meeting = insertedMeeting();
    const platform::UUID id = meeting.id;
    for (auto [start, end] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {50, 150}, {150, 250}, {100, 100}, {150, 150}, {200, 300}, {0, 100}, {200, 200}}) {
        store_.captureGaps(id, Channel::you, start, end, "device lost");
    }
    // Same meeting, channel, range and reason as the first gap, so no row is added: seven gaps
    // plus the one on the other channel make eight.
    store_.captureGaps(id, Channel::you, 50, 150, "device lost");
    store_.captureGaps(id, Channel::others, 120, 130, "device lost");
    EXPECT_EQ(count("capture_gap"), 8);

    auto gap = [&](std::int64_t start, std::int64_t end) {
        return Meeting::CaptureGap{id, Channel::you, start, end, "device lost"};
    };
    // The window is half-open. Gaps 0-100 and 200-300 only touch it, and the zero-length gap at
    // 200 sits on the excluded end, while the one at 100 counts as inside. Results come by start,
    // then end: 150-150 precedes 150-250 although it was stored later.
    EXPECT_EQ(store_.gaps(id, Channel::you, 100, 200),
              (std::vector<Meeting::CaptureGap>{gap(50, 150), gap(100, 100), gap(150, 150), gap(150, 250)}));
    // An empty window returns nothing, even with a zero-length gap stored at that very frame.
    EXPECT_TRUE(store_.gaps(id, Channel::you, 150, 150).empty());
    EXPECT_EQ(failure([&] { store_.gaps(id, Channel::you, 200, 100); }), DurabilityError::invalidFrameRange);
    EXPECT_EQ(failure([&] { store_.captureGaps(id, Channel::you, -5, 0, "x"); }),
              DurabilityError::invalidFrameRange);

    // The gaps differ in reason alone and are all kept, so the reason is part of what makes a gap
    // distinct. Counting from 100 keeps three digits, so text order and insertion order agree.
    for (int index = 0; index < 70; ++index) {
        store_.captureGaps(id, Channel::others, 1000, 1001, "reason " + std::to_string(100 + index));
    }
    auto window = store_.gaps(id, Channel::others, 1000, 2000);
    // One call returns at most 64 gaps, the first ones in order: reasons 100 to 163 out of 100 to
    // 169. A caller must not take a full result for the complete list.
    ASSERT_EQ(window.size(), 64u);
    EXPECT_EQ(window.front().reason, "reason 100");
    EXPECT_EQ(window.back().reason, "reason 163");
}

TEST_F(StoreProgressTests, SavedFramesAreRefusedWhenTheyWouldBreakTheProgressRules) {
    Meeting meeting = insertedMeeting();
    store_.setTranscriptionError("model missing", meeting.id, std::nullopt);
    store_.commitSegments({}, meeting.id, Channel::you, 0, 8000);
    // Saving the final counts is what closes the meeting: it sets the end and moves recording to
    // processing. The null transcription error leaves "model missing" in place.
    store_.setSavedFrames(meeting.id, 16000, 16000, endTime, std::nullopt, "microphone stopped");
    const Meeting closed = *store_.meetingRecord(meeting.id);
    EXPECT_EQ(closed.state, Meeting::State::processing);
    EXPECT_EQ(closed.endedAt, endTime);
    EXPECT_EQ(closed.you.savedThroughFrame, 16000);
    EXPECT_EQ(closed.transcriptionError, "model missing");
    EXPECT_EQ(closed.captureError, "microphone stopped");

    struct Case {
        const char* name;
        platform::UUID id;
        std::int64_t you;
        std::int64_t others;
    };
    Meeting ready = insertedMeeting();
    ready.state = Meeting::State::ready;
    store_.update(ready);
    // The ready meeting has zero saved frames, so its counts of 0 would not shrink anything; its
    // state is what refuses them.
    const std::vector<Case> refused{
        {"negative", meeting.id, -1, 16000},
        {"below processed", meeting.id, 7999, 16000},
        {"shrinking", meeting.id, 16000, 15999},
        {"ready meeting", ready.id, 0, 0},
        {"missing meeting", platform::UUID::random(), 0, 0},
    };
    for (const Case& c : refused) {
        // The texts "x" and "y" differ from the stored errors, so a refusal that still wrote part
        // of its data would show in the comparison after the loop.
        EXPECT_EQ(failure([&] { store_.setSavedFrames(c.id, c.you, c.others, endTime, "x", "y"); }),
                  DurabilityError::invalidSavedFrames)
            << c.name;
    }
    EXPECT_EQ(store_.meetingRecord(meeting.id), closed);

    // A retried close with the same or larger counts is taken, and a given error replaces.
    store_.setSavedFrames(meeting.id, 16000, 20000, endTime, "other error", std::nullopt);
    EXPECT_EQ(store_.meetingRecord(meeting.id)->transcriptionError, "other error");
    EXPECT_EQ(store_.meetingRecord(meeting.id)->captureError, "microphone stopped");
}

TEST_F(StoreProgressTests, AnInterruptionMovesAnyMeetingToProcessingAndKeepsAnExistingEnd) {
    Meeting recording = insertedMeeting();
    const platform::Date interrupted = platform::Date::fromMillisecondsSince1970(1'700'000'900'000);
    // Passing a time marks an interruption: the recording meeting moves to processing and takes
    // that time as its end.
    store_.setTranscriptionError("interrupted", recording.id, interrupted);
    Meeting stored = *store_.meetingRecord(recording.id);
    EXPECT_EQ(stored.state, Meeting::State::processing);
    EXPECT_EQ(stored.endedAt, interrupted);

    Meeting ended = processingMeeting(1'700'000'000'000);
    store_.setTranscriptionError("again", ended.id, interrupted);
    // The interruption came five minutes after endTime, but an end already stored wins.
    EXPECT_EQ(store_.meetingRecord(ended.id)->endedAt, endTime);

    // An error alone leaves a meeting that is still recording recording, without an end.
    Meeting failing = insertedMeeting();
    store_.setTranscriptionError("transcription failed", failing.id, std::nullopt);
    EXPECT_EQ(store_.meetingRecord(failing.id)->state, Meeting::State::recording);
    EXPECT_EQ(store_.meetingRecord(failing.id)->transcriptionError, "transcription failed");
    EXPECT_EQ(store_.meetingRecord(failing.id)->endedAt, std::nullopt);

    Meeting ready = insertedMeeting();
    ready.state = Meeting::State::ready;
    store_.update(ready);
    store_.setTranscriptionError("note only", ready.id, std::nullopt);
    EXPECT_EQ(store_.meetingRecord(ready.id)->state, Meeting::State::ready);
    // Null clears the error here, whereas in setSavedFrames null keeps it.
    store_.setTranscriptionError(std::nullopt, ready.id, std::nullopt);
    EXPECT_EQ(store_.meetingRecord(ready.id)->transcriptionError, std::nullopt);
}

TEST_F(StoreProgressTests, PendingMeetingsAreServedInTurnAndErrorsWaitForARetry) {
    Meeting a = processingMeeting(1'700'000'000'000);
    Meeting b = processingMeeting(1'700'000'001'000);
    Meeting c = processingMeeting(1'700'000'002'000);
    insertedMeeting(); // still recording: never pending

    // Dereferences the result directly, so it may be called only while some meeting is pending.
    auto next = [&](std::optional<platform::UUID> after) { return store_.pendingTranscription(after)->id; };
    EXPECT_EQ(next(std::nullopt), a.id);
    EXPECT_EQ(next(a.id), b.id);
    EXPECT_EQ(next(b.id), c.id);
    // After the last meeting the turn wraps to the first, and an unknown id also starts from the
    // first.
    EXPECT_EQ(next(c.id), a.id);
    EXPECT_EQ(next(platform::UUID::random()), a.id);

    store_.setTranscriptionError("failed", b.id, std::nullopt);
    // With an error set, b is skipped and the turn goes from a to c. A retry puts b back in its
    // old place by start time, not at the end.
    EXPECT_EQ(next(a.id), c.id);
    store_.retryTranscription(b.id);
    EXPECT_EQ(next(a.id), b.id);

    Meeting ready = insertedMeeting();
    ready.state = Meeting::State::ready;
    store_.update(ready);
    store_.setTranscriptionError("kept", ready.id, std::nullopt);
    // A retry does not touch a ready meeting, so its error text stays.
    store_.retryTranscription(ready.id);
    EXPECT_EQ(store_.meetingRecord(ready.id)->transcriptionError, "kept");
}

TEST_F(StoreProgressTests, AMeetingIsReadyOnlyOnceBothChannelsCaughtUp) {
    Meeting meeting = processingMeeting(1'700'000'000'000, 32000, 16000);
    store_.commitSegments({}, meeting.id, Channel::you, 0, 32000);
    // The first channel is done at 32000, but the other still has 16000 saved frames to process.
    EXPECT_FALSE(store_.finishTranscription(meeting.id));
    store_.commitSegments({}, meeting.id, Channel::others, 0, 16000);
    EXPECT_TRUE(store_.finishTranscription(meeting.id));
    // Returns true only for the call that makes the change; the meeting is already ready now.
    EXPECT_FALSE(store_.finishTranscription(meeting.id));
    EXPECT_EQ(store_.meetingRecord(meeting.id)->state, Meeting::State::ready);
    EXPECT_EQ(store_.pendingTranscription(std::nullopt), std::nullopt);

    // Ready without speaker turns until labelled; labelling again replaces the turns.
    ASSERT_EQ(store_.meetingsLackingSpeakerTurns().size(), 1u);
    store_.replaceSpeakerTurns({{0, 0, 500}, {1, 500, 900}}, meeting.id);
    store_.replaceSpeakerTurns({{2, 0, 100}}, meeting.id);
    EXPECT_EQ(store_.meeting(meeting.id)->speakerTurns, (std::vector<SpeakerTurn>{{2, 0, 100}}));
    EXPECT_TRUE(store_.meetingsLackingSpeakerTurns().empty());
    // An empty list removes the turns, so the meeting counts as unlabelled again.
    store_.replaceSpeakerTurns({}, meeting.id);
    EXPECT_EQ(store_.meetingsLackingSpeakerTurns().size(), 1u);
}

TEST_F(StoreProgressTests, TheMillisecondCommitStoresSegmentsWithoutChecks) {
    Meeting meeting = insertedMeeting();
    // This overload takes no meeting id, so an empty list names no meeting and changes nothing.
    store_.commitSegments({}, Channel::others, 5000);
    EXPECT_EQ(store_.meetingRecord(meeting.id), meeting);

    store_.commitSegments({newSegment(meeting.id, Channel::others, 0, 900, "hi")}, Channel::others, 5000);
    Meeting stored = *store_.meetingRecord(meeting.id);
    // Progress takes the given 5000 ms, not the segment's end at 900, and the frame count stays 0
    // because this call carries no frames.
    EXPECT_EQ(stored.others.transcribedThroughMs, 5000);
    EXPECT_EQ(stored.others.processedThroughFrame, 0);
    EXPECT_EQ(count("segment"), 1);
}

} // namespace
} // namespace tamsel
