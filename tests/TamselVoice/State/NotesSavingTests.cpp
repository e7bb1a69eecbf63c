/*
 * Follows edited notes from the pending texts into the store. debounceNotes keeps a text under its
 * target and sets a timer; the timer or flushNotes then writes what is pending through executor_,
 * and the completion on queue_ removes the text unless a newer one has taken its place. Timers
 * follow clock_ but fire on threads of their own, so tests wait with settleUntil for what should
 * happen and pause before checking what should not. A failed write keeps its text and leaves a
 * message for that target.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Core/Store/Database.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

using namespace std::chrono_literals;

// Notes of one stored meeting, timed by the manual clock.
class NotesSavingTest : public AppStateTest {
protected:
    // target_ is built from meeting_, which works because meeting_ is declared first; members are
    // initialised in the order of declaration.
    NotesSavingTest() : meeting_(insertedMeeting()), target_(NotesTarget::meeting(meeting_.id)) {}

    // Reads from the store, past the app state, so it shows what has been written and not what is
    // still pending.
    MeetingNotes storedNotes() const { return store_->meeting(meeting_.id)->notes; }

    // Lets timer threads that should not fire have every chance to, then runs what they posted.
    void settleAfterAPause() {
        std::this_thread::sleep_for(20ms);
        settle();
    }

    // Records each flush's result in the order they come.
    std::function<void(bool)> recordInto(std::vector<std::pair<int, bool>>& results, int caller) {
        // The callback refers to the caller's vector, so the vector has to live until every flush
        // has reported.
        return [&results, caller](bool written) { results.emplace_back(caller, written); };
    }

    const Meeting meeting_;
    const NotesTarget target_;
};

TEST_F(NotesSavingTest, EditsWithoutAPauseAreWrittenOnceASecondAfterTheFirst) {
    // Edits fall at 0, 300, 600 and 900 ms, and the last step brings the clock to 1000. No pause
    // reaches half a second, and the last edit alone would wait until 1400; the write comes from
    // the limit of one second after the first edit.
    for (int edit = 0; edit < 4; ++edit) {
        state_.debounceNotes("draft " + std::to_string(edit), target_);
        clock_->advance(edit < 3 ? 300ms : 100ms);
        if (edit < 3) {
            settleAfterAPause();
            ASSERT_EQ(storedNotes().revision, 0) << "after edit " << edit;
        }
    }
    ASSERT_TRUE(settleUntil([&] { return storedNotes().revision == 1; }));
    EXPECT_EQ(storedNotes().userNotes, "draft 3");
    EXPECT_TRUE(state_.pendingNotes.get().empty());
    // The limit has to be cleared with the write, or the next edit would inherit a moment that has
    // already passed.
    EXPECT_EQ(state_.notesSaveDeadline.get(), std::nullopt);
    settleAfterAPause();
    // A timer left over from one of the earlier edits would have raised this to 2.
    EXPECT_EQ(storedNotes().revision, 1);
}

TEST_F(NotesSavingTest, OneEditIsWrittenHalfASecondAfterIt) {
    state_.debounceNotes("agenda", target_);
    // Stops one millisecond short of the pause; the next step reaches exactly 500 ms, which is
    // enough.
    clock_->advance(499ms);
    settleAfterAPause();
    EXPECT_EQ(storedNotes().revision, 0);
    clock_->advance(1ms);
    ASSERT_TRUE(settleUntil([&] { return storedNotes().userNotes == "agenda"; }));
    EXPECT_EQ(state_.notesSaveTask.get(), std::nullopt);
}

TEST_F(NotesSavingTest, TypingDuringAWriteKeepsTheNewerTextForTheTimer) {
    // An old failure is put in place to see that a successful write removes it, even while newer
    // text is still pending.
    state_.notesSaveErrors.modify(
        [&](auto& errors) { errors[target_] = "Couldn't save your outline: disk full"; });
    state_.debounceNotes("one", target_);
    std::vector<std::pair<int, bool>> results;
    state_.flushNotes(std::nullopt, recordInto(results, 1));
    // Lets the flush hand its write to the executor without running it, so the next edit falls
    // into the middle of the write.
    queue_.runUntilIdle();
    ASSERT_EQ(executor_.pendingCount(), 1U);

    state_.debounceNotes("one two", target_);
    settle();
    // "one" did reach the store, but the flush reports false because newer text is waiting. A
    // caller that relies on everything being stored must not go ahead.
    EXPECT_EQ(results, (std::vector<std::pair<int, bool>>{{1, false}}));
    EXPECT_EQ(storedNotes().userNotes, "one");
    EXPECT_EQ(state_.pendingNotes.get().at(target_), "one two");
    EXPECT_EQ(state_.notesSaveFailure(meeting_.id), std::nullopt);

    // The second edit's timer outlived the flush and now writes the newer text without another
    // call.
    clock_->advance(500ms);
    ASSERT_TRUE(settleUntil([&] { return storedNotes().userNotes == "one two"; }));
    EXPECT_FALSE(state_.hasPendingNotes(meeting_.id));
}

TEST_F(NotesSavingTest, OneTargetFailingBesideOneWrittenKeepsItsTextAndSaysWhy) {
    // Takes away the table for event notes only, so of the two writes in one flush exactly one
    // fails.
    store_->write([](Database& database) { database.execute("ALTER TABLE event_notes RENAME TO gone"); });
    state_.debounceNotes("ideas", NotesTarget::event("evt-1"));
    state_.debounceNotes("agenda", target_);
    std::vector<std::pair<int, bool>> results;
    state_.flushNotes(std::nullopt, recordInto(results, 1));
    settle();

    // The flush covers both targets and reports once; a single failure makes the whole result
    // false, though the meeting's text was written and removed.
    EXPECT_EQ(results, (std::vector<std::pair<int, bool>>{{1, false}}));
    EXPECT_EQ(storedNotes().userNotes, "agenda");
    EXPECT_FALSE(state_.hasPendingNotes(meeting_.id));
    EXPECT_EQ(state_.pendingNotes.get().at(NotesTarget::event("evt-1")), "ideas");
    const std::optional<std::string> failure = state_.notesSaveFailure(std::string("evt-1"));
    ASSERT_TRUE(failure.has_value());
    // Finding the text at position 0 means the message starts with it; the database's own reason
    // follows.
    EXPECT_EQ(failure->rfind("Couldn't save your outline: ", 0), 0U);
    EXPECT_NE(failure->find("no such table"), std::string::npos);
    EXPECT_EQ(state_.notesSaveFailure(meeting_.id), std::nullopt);
}

TEST_F(NotesSavingTest, WithoutAStoreTheFlushFailsAndEveryPendingTargetSaysSo) {
    // Removed before the edits, so both texts can be typed and kept but not written.
    state_.store.set(nullptr);
    state_.debounceNotes("agenda", target_);
    state_.debounceNotes("ideas", NotesTarget::event("evt-1"));
    std::vector<std::pair<int, bool>> results;
    state_.flushNotes(std::nullopt, recordInto(results, 1));
    settle();

    EXPECT_EQ(results, (std::vector<std::pair<int, bool>>{{1, false}}));
    EXPECT_EQ(state_.notesSaveFailure(meeting_.id), "Couldn't save your outline: storage unavailable.");
    EXPECT_EQ(state_.notesSaveFailure(std::string("evt-1")),
              "Couldn't save your outline: storage unavailable.");
    // Nothing is dropped on failure, so both texts are there for a later attempt.
    EXPECT_EQ(state_.pendingNotes.get().size(), 2U);
}

TEST_F(NotesSavingTest, NothingPendingIsStoredEvenWithoutAStoreAndTheTimerStops) {
    state_.debounceNotes("agenda", target_);
    // Empties the pending texts behind the running timer, so the flush finds a timer with no work
    // left for it.
    state_.pendingNotes.modify([](auto& pending) { pending.clear(); });
    state_.store.set(nullptr);
    std::vector<std::pair<int, bool>> results;
    state_.flushNotes(target_, recordInto(results, 1));
    settle();

    // True means that nothing remains unsaved, not that something was written, which is why the
    // missing store does no harm here.
    EXPECT_EQ(results, (std::vector<std::pair<int, bool>>{{1, true}}));
    EXPECT_EQ(state_.notesSaveTask.get(), std::nullopt);
    EXPECT_EQ(state_.notesSaveDeadline.get(), std::nullopt);
    EXPECT_TRUE(state_.notesSaveErrors.get().empty());
}

TEST_F(NotesSavingTest, FlushingATargetWhileAnotherIsPendingKeepsTheTimerForIt) {
    state_.debounceNotes("ideas", NotesTarget::event("evt-1"));
    std::vector<std::pair<int, bool>> results;
    state_.flushNotes(target_, recordInto(results, 1));
    settle();

    // The result speaks for the requested target alone. It had nothing pending, so the event's
    // unsaved text does not turn it false.
    EXPECT_EQ(results, (std::vector<std::pair<int, bool>>{{1, true}}));
    // Stopping the timer here would leave the event's text pending until another edit or flush.
    EXPECT_NE(state_.notesSaveTask.get(), std::nullopt);
    EXPECT_NE(state_.notesSaveDeadline.get(), std::nullopt);
    clock_->advance(500ms);
    ASSERT_TRUE(settleUntil([&] { return store_->eventNotes("evt-1") == "ideas"; }));
}

TEST_F(NotesSavingTest, FlushesAskedWhileOneRunsRunInTurnEachAfterItsCall) {
    state_.debounceNotes("one", target_);
    std::vector<std::pair<int, bool>> results;
    state_.flushNotes(std::nullopt, recordInto(results, 1));
    // Without this step the first flush might not have taken "one" yet, and the newer text would
    // simply replace it.
    queue_.runUntilIdle();
    state_.flushNotes(std::nullopt, recordInto(results, 2));
    state_.flushNotes(std::nullopt, recordInto(results, 3));
    state_.debounceNotes("one two", target_);
    settle();

    // The first wrote "one" while "one two" arrived; the second wrote that; the third found nothing left.
    EXPECT_EQ(results, (std::vector<std::pair<int, bool>>{{1, false}, {2, true}, {3, true}}));
    EXPECT_EQ(storedNotes().userNotes, "one two");
    // Two writes for three flushes: the third found nothing and must not raise the revision.
    EXPECT_EQ(storedNotes().revision, 2);
    // Cleared after the last flush in the queue, so a later one does not wait for work that is
    // done.
    EXPECT_EQ(state_.flushTask.get(), std::nullopt);
}

TEST_F(NotesSavingTest, SavingShowsTheTextInTheLoadedMeetingOneRevisionAheadAndCountsEveryEdit) {
    // No meeting is selected yet, so the text has no target; it is neither kept nor counted.
    state_.saveNotes("ignored");
    EXPECT_TRUE(state_.pendingNotes.get().empty());
    EXPECT_EQ(state_.notesEditRevision(meeting_.id), 0);

    // A segment is needed so that the later check can tell kept segments from an empty list.
    store_->commitSegments({wordSegment(meeting_.id, Segment::Channel::you, 0, 800, "agenda")},
                           Segment::Channel::you, 800);
    state_.applySelection(WindowSelection::meeting(meeting_.id));
    settle();
    const std::uint64_t loaded = state_.selectedMeetingVersion();
    state_.saveNotes("agenda");
    state_.saveNotes("agenda");
    EXPECT_EQ(state_.selectedMeeting.get()->notes.userNotes, "agenda");
    // One ahead of the stored 0. Saving twice does not add up, because the revision is counted
    // from the stored notes and not from the shown ones.
    EXPECT_EQ(state_.selectedMeeting.get()->notes.revision, 1);
    // One change, the same text again being none, and it keeps the segments.
    EXPECT_EQ(state_.selectedMeetingVersion(), loaded + 1);
    EXPECT_EQ(state_.selectedSegmentsUnchangedSince(loaded), 1U);
    EXPECT_EQ(state_.selectedMeeting.get()->segments, store_->meeting(meeting_.id)->segments);
    // Counts calls, not changes: the same text twice gives 2, whereas the meeting's version moved
    // by one.
    EXPECT_EQ(state_.notesEditRevision(meeting_.id), 2);
    EXPECT_TRUE(state_.hasPendingNotes(meeting_.id));
    EXPECT_FALSE(state_.hasPendingNotes(platform::UUID::random()));
}

TEST_F(NotesSavingTest, TheEnhancementOperationAlreadyHeldNotifiesNobody) {
    Notices operations([&] { state_.enhancementOperations.get(); });
    state_.applyEnhancementOperation(EnhancementOperation::generating, meeting_.id);
    state_.applyEnhancementOperation(EnhancementOperation::generating, meeting_.id);
    // Clearing an operation for a meeting that has none changes nothing, just like setting the
    // same one again, so only the first of the three calls notifies.
    state_.applyEnhancementOperation(std::nullopt, platform::UUID::random());
    EXPECT_EQ(operations.count(), 1);
    EXPECT_EQ(state_.enhancementOperation(meeting_.id), EnhancementOperation::generating);

    state_.applyEnhancementOperation(std::nullopt, meeting_.id);
    EXPECT_EQ(operations.count(), 2);
    EXPECT_EQ(state_.enhancementOperation(meeting_.id), std::nullopt);
}

} // namespace
} // namespace tamsel::app::testing
