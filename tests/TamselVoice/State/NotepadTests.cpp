/*
 * Drives the app state through the life of a notepad: a meeting becomes active, its data is
 * loaded, and the recording ends, is closed or gives way to another. Loads wait in executor_ and
 * their results come back through queue_; settle() runs both, while tests about overlapping work
 * step them by hand with runFirst and runLast. What is visible is read from notepad(), which is
 * derived from the active or ended meeting, the selection and the window's key state. Target and
 * loaded data are checked separately, since they can outlast a hidden notepad.
 */
#include <gtest/gtest.h>

#include <optional>

#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

class NotepadTest : public AppStateTest {
protected:
    // Builds the value from the stored meeting each time, so that calling it again for the same
    // meeting gives an equal value to compare with.
    ActiveMeeting recording(const Meeting& meeting, Meeting::State state = Meeting::State::recording) {
        return ActiveMeeting{meeting.id, meeting.title, meeting.startedAt, state};
    }
    // The end time is fixed rather than taken from the clock, so two calls for one meeting compare
    // equal.
    EndedMeeting ended(const Meeting& meeting) {
        return EndedMeeting{meeting.id, meeting.title, meeting.startedAt,
                            platform::Date::fromMillisecondsSince1970(1'700'000'600'000)};
    }
};

TEST_F(NotepadTest, TheKeyMainWindowShowingTheRecordingHidesItUntilTheWindowResigns) {
    const Meeting meeting = insertedMeeting();
    state_.applyActiveMeeting(recording(meeting));
    state_.applySelection(WindowSelection::meeting(meeting.id));
    // The last of three conditions: the meeting is being recorded, the main window has it
    // selected, and that window is key. The notepad would only repeat what the user is looking at.
    state_.windowKey.set(true);
    EXPECT_EQ(state_.notepad(), std::nullopt);

    // The closure reads notepad(), so the count covers changes to what that depends on. Resigning
    // key has to notify by itself, or the panel would not come back until something else changed.
    Notices shown([&] { state_.notepad(); });
    state_.windowKey.set(false);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(state_.notepad(), NotepadContent::recording(recording(meeting)));
}

TEST_F(NotepadTest, ClearingTheActiveMeetingKeepsTargetAndDataOnlyForAnEndedMeeting) {
    // Both rounds share one state. The second begins with a new meeting after the first has closed
    // its notepad, so leftovers of an ended meeting would show up there.
    for (const bool endedFirst : {true, false}) {
        const Meeting meeting = insertedMeeting();
        state_.applyActiveMeeting(recording(meeting));
        settle();
        ASSERT_TRUE(state_.notepadMeeting.get().has_value());
        if (endedFirst) {
            // The ended meeting has to be set before the active one is cleared. With neither in
            // place, clearing drops the target and the loaded data, as the other branch shows.
            state_.applyNotepadEnded(ended(meeting));
        }
        state_.applyActiveMeeting(std::nullopt);

        if (endedFirst) {
            EXPECT_EQ(state_.notepadTargetID.get(), meeting.id);
            EXPECT_TRUE(state_.notepadMeeting.get().has_value());
            EXPECT_EQ(state_.notepad(), NotepadContent::ended(ended(meeting)));
            // Closing the ended notepad discards it for good.
            state_.closeNotepad();
            EXPECT_EQ(state_.notepadEnded.get(), std::nullopt);
            // Reopening undoes hiding, but the ended meeting is gone by now; the check after the
            // branches expects still nothing to show.
            state_.reopenNotepad();
        } else {
            EXPECT_EQ(state_.notepadTargetID.get(), std::nullopt);
            EXPECT_EQ(state_.notepadMeeting.get(), std::nullopt);
        }
        EXPECT_EQ(state_.notepad(), std::nullopt);
    }
}

TEST_F(NotepadTest, RecordingToProcessingShowsNothingWithoutAnEndedMeeting) {
    const Meeting meeting = insertedMeeting();
    state_.applyActiveMeeting(recording(meeting));
    // Processing is no longer recording, and no ended meeting has been set, so neither form of the
    // notepad applies although a meeting is still active.
    state_.applyActiveMeetingState(Meeting::State::processing);
    EXPECT_EQ(state_.activeMeeting.get()->state, Meeting::State::processing);
    EXPECT_EQ(state_.notepad(), std::nullopt);
}

TEST_F(NotepadTest, ClosingARecordingOnlyHidesItAndReopeningShowsItAgain) {
    const Meeting meeting = insertedMeeting();
    state_.applyActiveMeeting(recording(meeting));
    settle();
    state_.closeNotepad();
    EXPECT_EQ(state_.notepad(), std::nullopt);
    // Target and data stay behind the hidden notepad. That is why reopening needs no load, and no
    // settle() stands between the two calls.
    EXPECT_EQ(state_.notepadTargetID.get(), meeting.id);
    EXPECT_TRUE(state_.notepadMeeting.get().has_value());
    state_.reopenNotepad();
    EXPECT_TRUE(state_.notepad().has_value());
}

TEST_F(NotepadTest, ANewRecordingResetsTheNotepadAndATitleChangeDoesNot) {
    const Meeting first = insertedMeeting("First");
    state_.applyActiveMeeting(recording(first));
    settle();
    state_.applyNotepadTab(PageTab::transcript);
    state_.notepadChatOpen.set(true);
    // Same id, different title: the id decides whether a recording counts as new. A rename during
    // the call must not throw the user out of the transcript or close the chat.
    ActiveMeeting renamed = recording(first);
    renamed.title = "Renamed";
    state_.applyActiveMeeting(renamed);
    EXPECT_EQ(state_.notepadTab.get(), PageTab::transcript);
    EXPECT_TRUE(state_.notepadChatOpen.get());
    EXPECT_EQ(state_.activeMeeting.get(), renamed);

    const Meeting second = insertedMeeting("Second");
    state_.applyActiveMeeting(recording(second));
    EXPECT_EQ(state_.notepadTab.get(), PageTab::notes);
    EXPECT_FALSE(state_.notepadChatOpen.get());
    // The target moves at once, but the data is empty until the load has run. The first meeting's
    // content must not appear under the second meeting's target in the meantime.
    EXPECT_EQ(state_.notepadTargetID.get(), second.id);
    EXPECT_EQ(state_.notepadMeeting.get(), std::nullopt);
    settle();
    EXPECT_EQ(state_.notepadMeeting.get()->meeting.id, second.id);
}

TEST_F(NotepadTest, OfTwoReloadsTheFirstFinishingLastIsDropped) {
    const Meeting meeting = insertedMeeting();
    state_.applyActiveMeeting(recording(meeting));
    settle();
    // Both reloads wait in the executor and read the store only when run, so the titles set in
    // between decide what each of them sees.
    state_.reloadNotepadMeeting(meeting.id);
    store_->renameMeeting(meeting.id, "Newer");
    state_.reloadNotepadMeeting(meeting.id);
    ASSERT_EQ(executor_.pendingCount(), 2U);
    // Runs the younger reload first; it reads "Newer".
    executor_.runLast();
    queue_.runUntilIdle();
    // Gives the older reload something different to read, so that accepting its result would be
    // visible in the title.
    store_->renameMeeting(meeting.id, "Stale");
    executor_.runFirst();
    queue_.runUntilIdle();
    EXPECT_EQ(state_.notepadMeeting.get()->meeting.title, "Newer");
    // One load from the meeting becoming active and two reloads. Only the result carrying the
    // latest number, 3, is taken; the older reload holds 2.
    EXPECT_EQ(state_.notepadLoadGeneration.get(), 3);
}

// The notepad takes in a live meeting's new segments and turns alone; whatever the reloads overlapping,
// it ends with the turns of the whole meeting.
TEST_F(NotepadTest, ReloadsOfALiveMeetingShowTheTurnsOfTheWholeMeeting) {
    using Channel = Segment::Channel;
    const Meeting meeting = insertedMeeting();
    state_.applyActiveMeeting(recording(meeting));
    settle();
    // Compares with turns built afresh from everything in the store. The assertion inside leaves
    // only this lambda, not the test, when no meeting is loaded.
    const auto expectWhole = [&](const char* step) {
        SCOPED_TRACE(step);
        const Store::WholeMeeting whole = *store_->meeting(meeting.id);
        ASSERT_TRUE(state_.notepadMeeting.get());
        EXPECT_EQ(state_.notepadMeeting.get()->meeting, whole.meeting);
        EXPECT_EQ(state_.notepadMeeting.get()->turns,
                  Transcript::turns(whole.segments, {}, whole.speakerTurns));
    };
    // Segments of 800 ms begin at 0, 1000 and 2000. Each is taken in by its own reload and has to
    // extend what is already shown, not start over or appear twice.
    for (int number = 0; number < 3; ++number) {
        store_->commitSegments(
            {wordSegment(meeting.id, Channel::you, number * 1'000, number * 1'000 + 800, "ship")},
            Channel::you, number * 1'000 + 800);
        state_.reloadNotepadMeeting(meeting.id);
        settle();
        expectWhole("the user's turn grows");
    }
    state_.reloadNotepadMeeting(meeting.id);
    state_.reloadNotepadMeeting(meeting.id);
    // Committed after both reloads were asked for but before either has read, so the one run first
    // already finds it.
    store_->commitSegments({wordSegment(meeting.id, Channel::others, 1'500, 2'500, "done")}, Channel::others,
                           2'500);
    executor_.runLast();
    queue_.runUntilIdle();
    // Changes the speakers between the two reads. The turn from 1000 to 3000 covers the segment at
    // 1500 to 2500, which was taken in before, so earlier turns may have to change too.
    store_->replaceSpeakerTurns({SpeakerTurn{1, 1'000, 3'000}}, meeting.id);
    executor_.runFirst();
    queue_.runUntilIdle();
    // The older reload's outcome is not checked on its own; what counts is that the next one ends
    // at the full state.
    state_.reloadNotepadMeeting(meeting.id);
    settle();
    expectWhole("overlapping reloads and the diarizer's turns");
}

TEST_F(NotepadTest, AReloadForAnotherMeetingReadsNothing) {
    const Meeting meeting = insertedMeeting();
    state_.applyActiveMeeting(recording(meeting));
    settle();
    state_.reloadNotepadMeeting(platform::UUID::random());
    queue_.runUntilIdle();
    // The id is not the notepad's target, so nothing is queued, and the number stays at that of
    // the first load. Raising it would invalidate a load under way for the right meeting.
    EXPECT_EQ(executor_.pendingCount(), 0U);
    EXPECT_EQ(state_.notepadLoadGeneration.get(), 1);
}

TEST_F(NotepadTest, UnsavedNotesShowOneRevisionAheadOfTheStoredOnes) {
    const Meeting meeting = insertedMeeting();
    const std::int64_t storedRevision = store_->saveUserNotes("stored", meeting.id);
    // Placed straight into the pending notes, without a timer or a write, so the load is the only
    // thing that can bring the text in.
    state_.pendingNotes.modify([&](auto& notes) { notes[NotesTarget::meeting(meeting.id)] = "typed"; });
    state_.applyActiveMeeting(recording(meeting));
    settle();
    EXPECT_EQ(state_.notepadMeeting.get()->notes.userNotes, "typed");
    // Unsaved text counts as the revision after the stored one, so it is told apart from the notes
    // as stored.
    EXPECT_EQ(state_.notepadMeeting.get()->notes.revision, storedRevision + 1);
}

TEST_F(NotepadTest, NotesReadBeforeAWriteFinishedNeverReplaceTheWrittenOnes) {
    const Meeting meeting = insertedMeeting();
    store_->saveUserNotes("- milk", meeting.id);
    // The meeting is selected as well as active, so two loaded copies exist, one for the window
    // and one for the notepad; the end of the test checks both.
    state_.applySelection(WindowSelection::meeting(meeting.id));
    state_.applyActiveMeeting(recording(meeting));
    settle();
    state_.saveNotes("- milk\n- eggs", meeting.id);
    state_.flushNotes(std::nullopt);
    queue_.runUntilIdle();
    // Only the write is waiting here. The runFirst calls below rely on this order: write first,
    // load second.
    ASSERT_EQ(executor_.pendingCount(), 1U);
    // A notepad load begins while the write is on its way; the write finishes first...
    state_.reloadNotepadMeeting(meeting.id);
    ASSERT_TRUE(executor_.runFirst());
    queue_.runUntilIdle();
    // ...and the load, which read the store before the write (the older text stands in for that), reaches
    // the main queue after the write's completion took its text out of the pending notes.
    store_->saveUserNotes("- milk", meeting.id);
    ASSERT_TRUE(executor_.runFirst());
    queue_.runUntilIdle();
    // The pending text is gone by now and cannot cover the older text the load has read, so the
    // load's notes have to lose against the written ones by other means.
    EXPECT_EQ(state_.notepadMeeting.get()->notes.userNotes, "- milk\n- eggs");
    // Puts the store back to what the write had left, so that loads still to come read the true
    // text.
    store_->saveUserNotes("- milk\n- eggs", meeting.id);
    settle();
    EXPECT_EQ(state_.notepadMeeting.get()->notes.userNotes, "- milk\n- eggs");
    EXPECT_EQ(state_.selectedMeeting.get()->notes.userNotes, "- milk\n- eggs");
}

} // namespace
} // namespace tamsel::app::testing
