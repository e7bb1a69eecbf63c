/*
 * Tests how the app state moves between sections and items and how it loads the open meeting.
 * applySelection changes the selection at once, while a meeting's content follows as a read on the
 * executor, whose result the queue stores in selectedMeeting and selectedTurns.
 * reloadSelectedMeeting later brings in what the store has gained. Tests that step the executor
 * and the queue by hand fix the order of competing reads; settle() finishes the work where the
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

using SelectionTest = AppStateTest;

TEST_F(SelectionTest, TheCurrentSelectionAgainLoadsNothingAndKeepsThePageChatOpen) {
    const Meeting meeting = insertedMeeting();
    state_.applySelection(WindowSelection::meeting(meeting.id));
    settle();
    state_.pageChatOpen.set(true);
    // A selection that is carried out also starts a flush of pending notes. This draft would
    // therefore leave work behind if the repeated selection were not turned away first.
    state_.pendingNotes.modify([&](auto& notes) { notes[NotesTarget::meeting(meeting.id)] = "draft"; });

    state_.applySelection(WindowSelection::meeting(meeting.id));
    EXPECT_EQ(queue_.runUntilIdle(), 0U);
    EXPECT_EQ(executor_.pendingCount(), 0U);
    EXPECT_TRUE(state_.pageChatOpen.get());
}

TEST_F(SelectionTest, OfTwoSelectionsOnlyTheLatestLoadIsStoredWhateverOrderTheReadsFinish) {
    const Meeting first = insertedMeeting("A");
    const Meeting second = insertedMeeting("B");
    state_.applySelection(WindowSelection::meeting(first.id));
    state_.applySelection(WindowSelection::meeting(second.id));
    // Draining the queue lets whatever the two selections posted reach the executor before the
    // reads are counted.
    queue_.runUntilIdle();
    ASSERT_EQ(executor_.pendingCount(), 2U);

    executor_.runLast(); // B's read
    queue_.runUntilIdle();
    executor_.runFirst(); // A's read, finishing last
    queue_.runUntilIdle();

    // A result has to be matched against the current selection before it is stored. Otherwise A,
    // which arrives last, would replace B.
    ASSERT_TRUE(state_.selectedMeeting.get().has_value());
    EXPECT_EQ(state_.selectedMeeting.get()->meeting.id, second.id);
}

TEST_F(SelectionTest, ADictationOpenedWhileAQueryIsTypedComesFromSearchAndIsHighlighted) {
    // Setting the value directly starts no search, so the count of pending reads below concerns
    // the selection alone.
    state_.searchQuery.set("budget");
    const WindowSelection dictation = WindowSelection::dictation(platform::UUID::random());
    state_.applySelection(dictation);

    // The origin depends on the query, which the same call clears, so it has to be worked out
    // before the clearing.
    EXPECT_TRUE(state_.detailOrigin.get().isSearch());
    EXPECT_EQ(state_.searchQuery.get(), "");
    EXPECT_EQ(state_.section.get(), SidebarSection::dictations);
    EXPECT_EQ(state_.listSelection.get(), dictation);
    EXPECT_EQ(state_.selection.get(), dictation);
    EXPECT_EQ(executor_.pendingCount(), 0U);
}

TEST_F(SelectionTest, MovingFromOneItemToAnotherKeepsTheOriginAndSwitchingSectionLeavesAll) {
    state_.applySection(SidebarSection::meetings);
    state_.applySelection(WindowSelection::event("evt-1"));
    // A query alone does not make search the origin. Here evt-1 is already open, so moving on to
    // evt-2 keeps the meetings section as the place to go back to.
    state_.searchQuery.set("x");
    state_.applySelection(WindowSelection::event("evt-2"));
    const auto* origin = state_.detailOrigin.get().sectionCase();
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->section, SidebarSection::meetings);

    state_.listSelection.set(WindowSelection::event("evt-2"));
    state_.applySection(SidebarSection::home);
    EXPECT_EQ(state_.selection.get(), std::nullopt);
    EXPECT_EQ(state_.searchQuery.get(), "");
    EXPECT_EQ(state_.listSelection.get(), std::nullopt);
}

TEST_F(SelectionTest, DeletingTheOpenMeetingClearsItClosesItsNotepadAndDropsAllItsHits) {
    const Meeting meeting = insertedMeeting();
    const platform::UUID dictationID = platform::UUID::random();
    // The meeting is recording, so that the deletion has a notepad to close.
    state_.applyActiveMeeting(
        ActiveMeeting{meeting.id, meeting.title, meeting.startedAt, Meeting::State::recording});
    state_.applySelection(WindowSelection::meeting(meeting.id));
    state_.listSelection.set(WindowSelection::meeting(meeting.id));
    const SearchHit other{SearchHit::Kind::dictation, dictationID, "one"};
    const SearchHit later{SearchHit::Kind::meeting, platform::UUID::random(), "two"};
    // The two hits of the meeting stand apart, at places 0 and 2, so removing only the first match
    // would leave "b". The remaining hits must keep their order.
    state_.searchHits.set({SearchHit{SearchHit::Kind::meeting, meeting.id, "a"}, other,
                           SearchHit{SearchHit::Kind::meeting, meeting.id, "b"}, later,
                           // A dictation that happens to share the meeting's id is another item.
                           SearchHit{SearchHit::Kind::dictation, meeting.id, "c"}});
    settle();

    // All of this happens inside the call, so the checks need no settle().
    state_.didDelete(WindowSelection::meeting(meeting.id));
    EXPECT_EQ(state_.selection.get(), std::nullopt);
    EXPECT_EQ(state_.listSelection.get(), std::nullopt);
    EXPECT_EQ(state_.notepadClosedID.get(), meeting.id);
    EXPECT_EQ(state_.notepad(), std::nullopt);
    EXPECT_EQ(state_.searchHits.get(),
              (std::vector<SearchHit>{other, later, SearchHit{SearchHit::Kind::dictation, meeting.id, "c"}}));
}

TEST_F(SelectionTest, DeletingAnItemShownNowhereStillAnnouncesTheHits) {
    Notices hits([&] { state_.searchHits.get(); });
    // There is nothing to remove from the hits, yet they are announced once. A reload that brings
    // an equal meeting, in the next test, stays silent.
    state_.didDelete(WindowSelection::dictation(platform::UUID::random()));
    EXPECT_EQ(hits.count(), 1);
}

TEST_F(SelectionTest, AnEqualReloadNotifiesNeitherTheMeetingNorItsTurns) {
    const Meeting meeting = insertedMeeting();
    store_->commitSegments({wordSegment(meeting.id, Segment::Channel::you, 0, 900, "hello")},
                           Segment::Channel::you, 900);
    state_.applySelection(WindowSelection::meeting(meeting.id));
    settle();
    ASSERT_EQ(state_.selectedTurns.get().size(), 1U);

    // Watching begins after the first load has settled, so the counts hold only what the reloads
    // announce.
    Notices selected([&] { state_.selectedMeeting.get(); });
    Notices turns([&] { state_.selectedTurns.get(); });
    state_.reloadSelectedMeeting();
    settle();
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(turns.count(), 0);

    // A word from the other channel forms a turn of its own, so the turns grow from one to two,
    // and each of the two values is announced once.
    store_->commitSegments({wordSegment(meeting.id, Segment::Channel::others, 1000, 1900, "there")},
                           Segment::Channel::others, 1900);
    state_.reloadSelectedMeeting();
    settle();
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(turns.count(), 1);
    EXPECT_EQ(state_.selectedTurns.get().size(), 2U);
}

TEST_F(SelectionTest, TheTurnsAfterEachReloadAreThoseOfTheWholeMeeting) {
    using Channel = Segment::Channel;
    const Meeting meeting = insertedMeeting("A");
    const Meeting other = insertedMeeting("B");
    state_.applySelection(WindowSelection::meeting(meeting.id));
    settle();
    // What a view saw at the previous step, to ask how many of those segments stayed.
    std::uint64_t seenVersion = state_.selectedMeetingVersion();
    std::vector<Segment> seen = state_.selectedMeeting.get()->segments;
    // Compares the stored turns with turns built from the whole meeting in one go, so that turns
    // updated piece by piece cannot drift from them. It then counts how many leading segments
    // equal those seen before: with three seen and a fourth added, the count is 3, and the state
    // must give the same number for the version seen. At the end the current version and segments
    // become the ones seen.
    const auto expectWhole = [&](const char* step) {
        SCOPED_TRACE(step);
        const auto& loaded = state_.selectedMeeting.get();
        // A failed ASSERT leaves only this lambda, so the test goes on with its next step.
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(state_.selectedTurns.get(),
                  Transcript::turns(loaded->segments, state_.vocabulary.get(), loaded->speakerTurns));
        // Passing both ends stops the comparison at the shorter list, which matters when a segment
        // has been taken out.
        const auto stayed =
            std::mismatch(seen.begin(), seen.end(), loaded->segments.begin(), loaded->segments.end());
        EXPECT_EQ(state_.selectedSegmentsUnchangedSince(seenVersion),
                  std::size_t(stayed.first - seen.begin()));
        seenVersion = state_.selectedMeetingVersion();
        seen = loaded->segments;
    };
    // Each word lasts 800 ms, so words that begin a second apart leave a gap of 200 ms.
    const auto commit = [&](const platform::UUID& meetingID, Channel channel, std::int64_t startMs,
                            std::string text) {
        store_->commitSegments({wordSegment(meetingID, channel, startMs, startMs + 800, std::move(text))},
                               channel, startMs + 800);
    };
    // The user goes on speaking across reloads, in one turn that grows.
    for (int number = 0; number < 4; ++number) {
        commit(meeting.id, Channel::you, number * 1'000, "ship");
        state_.reloadSelectedMeeting();
        settle();
        expectWhole("the user's turn grows");
    }
    commit(meeting.id, Channel::others, 4'000, "tamsel");
    state_.reloadSelectedMeeting();
    settle();
    expectWhole("the call answers");
    // The call's copy of the user's last word reaches the store after it, and takes it out.
    commit(meeting.id, Channel::others, 3'050, "ship");
    // The copy begins 50 ms after the user's word at 3000 and is read after the answer at 4000 was
    // taken in. The change thus falls among segments already loaded, not behind them.
    state_.reloadSelectedMeeting();
    settle();
    expectWhole("an echo heard late");
    // Transcript::turns takes the speaker turns as an argument of their own, so new ones can
    // change the result without any new word.
    store_->replaceSpeakerTurns({SpeakerTurn{1, 3'000, 3'900}, SpeakerTurn{0, 4'000, 5'000}}, meeting.id);
    state_.reloadSelectedMeeting();
    settle();
    expectWhole("the diarizer's turns");
    // There is no reload and no settle() here: the turns must follow the vocabulary within the
    // call.
    state_.applyVocabulary({VocabularyEntry{platform::UUID::random(), "Tamsel", std::nullopt}});
    expectWhole("a vocabulary");

    // The segments seen so far belong to the first meeting, so the count of unchanged ones must
    // hold across a switch as well, and again on the way back.
    commit(other.id, Channel::others, 0, "hello");
    state_.applySelection(WindowSelection::meeting(other.id));
    settle();
    expectWhole("another meeting");
    state_.applySelection(WindowSelection::meeting(meeting.id));
    settle();
    expectWhole("the first meeting again");
    state_.applySelection(std::nullopt);
    EXPECT_TRUE(state_.selectedTurns.get().empty());
}

// A live meeting's reloads read only what changed since the last one taken in: two that overlap, the
// second reading from where the first began, must not hand the same segment over twice.
TEST_F(SelectionTest, OverlappingReloadsOfALiveMeetingTakeEachSegmentInOnce) {
    using Channel = Segment::Channel;
    const Meeting meeting = insertedMeeting();
    store_->commitSegments({wordSegment(meeting.id, Channel::you, 0, 900, "hello")}, Channel::you, 900);
    state_.applySelection(WindowSelection::meeting(meeting.id));
    settle();
    // Both reloads are asked for before either result is in, so they begin from the same point.
    state_.reloadSelectedMeeting();
    state_.reloadSelectedMeeting();
    ASSERT_EQ(executor_.pendingCount(), 2U);
    // This word is stored before either read has run, so both of them find it.
    store_->commitSegments({wordSegment(meeting.id, Channel::others, 1'000, 1'900, "there")}, Channel::others,
                           1'900);
    executor_.runFirst();
    queue_.runUntilIdle();
    // The first read has taken in "there" by now. The second finds it again, along with "again",
    // which begins at 500 ms and so lies before a segment already loaded.
    store_->commitSegments({wordSegment(meeting.id, Channel::you, 500, 800, "again")}, Channel::you, 2'000);
    settle();
    // Comparing with the store's own reading checks the order and the rest of the meeting too, not
    // only that no segment is doubled.
    EXPECT_EQ(state_.selectedMeeting.get(), store_->meeting(meeting.id));
    EXPECT_EQ(state_.selectedTurns.get(), Transcript::turns(store_->meeting(meeting.id)->segments, {}, {}));
}

TEST_F(SelectionTest, ReloadingWhileTheMeetingStillLoadsOrNothingIsSelectedReadsNothing) {
    // With nothing selected this call adds no read, so the count at the end is not raised by it.
    state_.reloadSelectedMeeting();
    const Meeting meeting = insertedMeeting();
    state_.applySelection(WindowSelection::meeting(meeting.id));
    // The first load is still under way, so the reload is turned away and the one pending read is
    // the load's.
    state_.reloadSelectedMeeting();
    queue_.runUntilIdle();
    EXPECT_EQ(executor_.pendingCount(), 1U);
}

// revisionAhead is how far the shown revision lies above the stored one: 1 when the pending text
// differs from the stored text, 0 when the two are equal.
struct PendingNotesCase {
    std::string stored;
    std::string pending;
    std::int64_t revisionAhead;
};

class PendingNotesOverLoadTest : public AppStateTest,
                                 public ::testing::WithParamInterface<PendingNotesCase> {};

TEST_P(PendingNotesOverLoadTest, PendingNotesAreLaidOverTheLoadOneRevisionAheadOnlyWhenTheyDiffer) {
    const Meeting meeting = insertedMeeting();
    // The save returns the revision it wrote, which is the base for the expected one: if it were
    // 4, changed text would show as 5 and equal text as 4.
    const std::int64_t storedRevision = store_->saveUserNotes(GetParam().stored, meeting.id);
    state_.pendingNotes.modify(
        [&](auto& notes) { notes[NotesTarget::meeting(meeting.id)] = GetParam().pending; });
    state_.applySelection(WindowSelection::meeting(meeting.id));
    // The load's read only: the flush that the selection also starts would write the pending text.
    queue_.runUntilIdle();
    // This relies on the load's read being the first task on the executor, ahead of the flush.
    executor_.runFirst();
    queue_.runUntilIdle();
    ASSERT_TRUE(state_.selectedMeeting.get().has_value());
    EXPECT_EQ(state_.selectedMeeting.get()->notes.userNotes, GetParam().pending);
    EXPECT_EQ(state_.selectedMeeting.get()->notes.revision, storedRevision + GetParam().revisionAhead);
}

INSTANTIATE_TEST_SUITE_P(Texts, PendingNotesOverLoadTest,
                         ::testing::Values(PendingNotesCase{"agenda", "agenda and more", 1},
                                           PendingNotesCase{"agenda", "agenda", 0}));

// A store whose event-notes table is gone, so that reading event notes throws.
TEST_F(SelectionTest, UnreadableEventNotesShowEmptyAndPendingEventNotesWin) {
    store_->saveEventNotes("stored", "evt-2");
    store_->write([](Database& database) { database.execute("ALTER TABLE event_notes RENAME TO gone"); });
    // evt-1 has no pending text and its read throws, so the notes become an empty string and not
    // an absent value.
    state_.applySelection(WindowSelection::event("evt-1"));
    settle();
    EXPECT_EQ(state_.selectedEventNotes.get(), std::optional<std::string>(""));

    // For evt-2 the pending text is shown whatever the store can deliver, and the text saved
    // before the rename must not appear.
    state_.pendingNotes.modify([](auto& notes) { notes[NotesTarget::event("evt-2")] = "typed"; });
    state_.applySelection(WindowSelection::event("evt-2"));
    settle();
    EXPECT_EQ(state_.selectedEventNotes.get(), std::optional<std::string>("typed"));
}

} // namespace
} // namespace tamsel::app::testing
