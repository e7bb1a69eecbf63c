// The meeting page in the page column: routing by id, the header and renaming, the notes binding, the
// tabs, the transcript and the actions menu.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <fstream>

#include <gtest/gtest.h>

#include "Platform/Testing/FakeDeliveryServices.h"
#include "Platform/Testing/FakeFileViewer.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Detail/MeetingPageModel.h"
#include "TamselVoice/State/Timeline.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Blocks/LiveCapsule.h"
#include "TamselVoice/Views/Blocks/MetaLine.h"
#include "TamselVoice/Views/Blocks/PageTitle.h"
#include "TamselVoice/Views/Design/DaylightScroll.h"
#include "TamselVoice/Views/Design/KeyCatcher.h"
#include "TamselVoice/Views/Detail/DetailTopBar.h"
#include "TamselVoice/Views/Detail/MeetingHeader.h"
#include "TamselVoice/Views/Detail/MeetingPage.h"
#include "TamselVoice/Views/Detail/SaveFailureNotice.h"
#include "TamselVoice/Views/Detail/TranscriptPage.h"
#include "TamselVoice/Views/Detail/TurnColumn.h"
#include "TamselVoice/Views/Detail/TurnView.h"
#include "TamselVoice/Views/MainWindow/PageColumn.h"
#include "TamselVoice/Views/Notes/MeetingLifecycleGroup.h"
#include "TamselVoice/Views/Notes/NotesEditor.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"
#include "tests/TamselVoice/Views/Detail/DetailPagesFixture.h"

namespace tamsel::app::testing {
namespace {

// Drives the meeting page as a user and the app state would, then reads the widgets back. A test
// prepares meetings in `store_`, sets tab or active meeting on `state_`, opens the meeting, and
// calls `pump()` after later changes so that queued loads and layout settle before it checks.
// State set before `open()` decides how the page first appears; state set afterwards has to reach
// the page already on show.
class MeetingPageTest : public DetailPagesTest {
protected:
    // Casts whatever page the column shows now, so it gives null while the empty page or a list is
    // there. Ask again after a change of selection: a pointer kept from before belongs to the
    // earlier page.
    MeetingPage* meetingPage() const { return dynamic_cast<MeetingPage*>(page()); }

    // Emits `aboutToShow` by hand, because the menu never pops up here and whatever the page does
    // on opening it would not run. The search covers the top level only, not the actions of
    // submenus, and gives null for an unknown name, which the callers dereference unchecked.
    QAction* menuAction(const char* name) const {
        QMenu* menu = meetingPage()->topBar()->actionsButton()->menu();
        Q_EMIT menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            if (action->objectName() == name) {
                return action;
            }
        }
        return nullptr;
    }
};

TEST_F(MeetingPageTest, AnotherMeetingEmptiesTheColumnUntilItLoadsAndOnlyTheRecordedOneIsLive) {
    const Meeting first = insertedMeeting("First");
    const Meeting second = insertedMeeting("Second");
    // Only the first meeting is the active one, which gives the checks below both cases: a capsule
    // on its page, and none on the second meeting's page while the recording still runs.
    state_.applyActiveMeeting(
        ActiveMeeting{first.id, first.title, first.startedAt, Meeting::State::recording});
    open(first);
    ASSERT_NE(meetingPage(), nullptr);
    EXPECT_EQ(meetingPage()->meetingID(), first.id);
    EXPECT_NE(dynamic_cast<LiveCapsule*>(meetingPage()->topBar()->capsule()), nullptr);
    ASSERT_EQ(meetingPage()->header()->metaLine()->timeLabels().size(), 1U);
    EXPECT_TRUE(meetingPage()->header()->metaLine()->timeLabels()[0]->text().startsWith("Started "));

    // Selecting the second: nothing until it is loaded, never the first page under its id.
    state_.applySelection(WindowSelection::meeting(second.id));
    // One round of events and not `pump()`: the column must be caught between the selection and
    // the end of the load, and `pump()` would run past that moment.
    QApplication::processEvents();
    EXPECT_EQ(page()->objectName(), "empty-page");
    pump();
    ASSERT_NE(meetingPage(), nullptr);
    EXPECT_EQ(meetingPage()->meetingID(), second.id);
    EXPECT_EQ(meetingPage()->topBar()->capsule(), nullptr) << "a recording runs, but of another meeting";
    EXPECT_EQ(meetingPage()->header()->title()->text(), "Second");
}

TEST_F(MeetingPageTest, EscapeClosesTheChatFirstAndThenLeaves) {
    const Meeting meeting = insertedMeeting();
    // The section is chosen before the meeting is opened, so that leaving the page has the
    // meetings list to return to.
    state_.applySection(SidebarSection::meetings);
    open(meeting);
    state_.pageChatOpen.set(true);
    KeyCatcher* keys = page()->findChild<KeyCatcher*>();
    ASSERT_NE(keys, nullptr);
    // The handler is called directly, so the test does not depend on which widget holds the
    // keyboard focus.
    keys->handlers().cancel();
    pump();
    EXPECT_FALSE(state_.pageChatOpen.get());
    EXPECT_NE(meetingPage(), nullptr);
    // The same catcher as before: the first cancel must leave the page and its children in place,
    // so only this second one may change the page.
    keys->handlers().cancel();
    pump();
    EXPECT_EQ(page()->objectName(), "meetings-page");
}

TEST_F(MeetingPageTest, ReturnRenamesOnceToTheTrimmedTitleAndEscapeDiscards) {
    const Meeting meeting = insertedMeeting("Standup");
    open(meeting);
    MeetingHeader* header = meetingPage()->header();
    QTest::mouseClick(header->title(), Qt::LeftButton);
    pump();
    ASSERT_TRUE(header->titleField()->isVisible());
    EXPECT_EQ(header->titleField()->text(), "Standup");
    // Selecting everything first makes the typed text replace "Standup" rather than join it.
    header->titleField()->selectAll();
    QTest::keyClicks(header->titleField(), "  Weekly sync  ");
    QTest::keyClick(header->titleField(), Qt::Key_Return);
    pump();
    // Comparing the whole list also proves there was a single call. Return hides the field, which
    // takes its focus away, and that must not send the rename a second time.
    EXPECT_EQ(calls_, std::vector<std::string>{"renameMeeting Weekly sync"});
    EXPECT_FALSE(header->titleField()->isVisible());
    EXPECT_TRUE(header->title()->isVisible());
    EXPECT_EQ(header->title()->text(), "Standup") << "the stored title shows until the rename comes back";

    // Emptied so that the check after Escape sees only calls made by the second edit.
    calls_.clear();
    QTest::mouseClick(header->title(), Qt::LeftButton);
    QTest::keyClicks(header->titleField(), "Other");
    QTest::keyClick(header->titleField(), Qt::Key_Escape);
    // Losing the focus is another way for an edit to end. Done after Escape, it shows that the
    // discarded "Other" is not sent late.
    header->titleField()->clearFocus();
    pump();
    EXPECT_TRUE(calls_.empty());
    EXPECT_NE(meetingPage(), nullptr) << "Escape in the field does not leave the page";
}

TEST_F(MeetingPageTest, StoredNotesShowAsBulletsAndTypingSavesOnceInStoredForm) {
    const Meeting meeting = insertedMeeting();
    // Saved straight to the store before the page opens, so the editor's first text comes from the
    // load and not from an edit.
    store_->saveUserNotes("- a", meeting.id);
    open(meeting);
    NotesEditor* editor = meetingPage()->editor();
    EXPECT_EQ(editor->toPlainText(), "\u2022 a");
    // Filling the editor from the store must not count as an edit; otherwise opening a meeting
    // would by itself cause a save.
    EXPECT_EQ(state_.notesEditRevision(meeting.id), 0);
    editor->setFocus();
    QTextCursor cursor = editor->textCursor();
    // The cursor goes to the end so that the key, a lowercase b without Shift, lands after the a:
    // "• ab" in the editor, "- ab" in the pending notes.
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    QTest::keyClick(editor, Qt::Key_B);
    pump();
    EXPECT_EQ(state_.notesEditRevision(meeting.id), 1);
    EXPECT_EQ(state_.pendingNotes.get().at(NotesTarget::meeting(meeting.id)), "- ab");
    EXPECT_EQ(editor->toPlainText(), "\u2022 ab") << "the echo leaves the editor";

    // Written in the notepad: the editor holds nothing unsent, so it takes the new notes.
    state_.saveNotes("- z", meeting.id);
    pump();
    EXPECT_EQ(editor->toPlainText(), "\u2022 z");
    // Typing made it 1 and `saveNotes` made it 2. A 3 would mean that the editor, on taking over
    // "- z", had sent it back as an edit of its own.
    EXPECT_EQ(state_.notesEditRevision(meeting.id), 2) << "the notepad's edit only";
}

TEST_F(MeetingPageTest, OnTheEnhancedTabCurrentNotesNeedNoStatusGroup) {
    Meeting meeting = insertedMeeting();
    meeting.endedAt = meeting.startedAt.addingSeconds(600);
    meeting.state = Meeting::State::ready;
    store_->update(meeting);
    // The revision given here is passed to both enhancement calls, so the enhanced text belongs to
    // the notes as they stand. That is what makes them current on the enhanced tab.
    const std::int64_t revision = store_->saveUserNotes("- plan", meeting.id);
    ASSERT_TRUE(store_->markEnhancementPending(meeting.id, revision));
    store_->completeEnhancement("## Plan\n- ship it", std::nullopt, meeting.id, revision);
    state_.applyPageTab(PageTab::enhanced);
    open(meeting);
    MeetingPage* shown = meetingPage();
    ASSERT_NE(shown, nullptr);
    MeetingLifecycleGroup* group = shown->header()->lifecycleGroup();
    // Either form will do: the header may not have made the group at all, or may keep it hidden.
    EXPECT_TRUE(group == nullptr || group->isHidden());
    // The gap goes with the status group: 22 without it here, 16 once the notes tab shows it
    // below.
    EXPECT_EQ(shown->contentTopGap(), 22);
    EXPECT_TRUE(shown->enhancedColumn()->isVisible());
    EXPECT_FALSE(shown->notesColumn()->isVisible());
    snapshot("meeting-enhanced");

    state_.applyPageTab(PageTab::notes);
    pump();
    // `shown` is still the page from before the switch: changing the tab must alter the page in
    // place, not build another.
    ASSERT_NE(shown->header()->lifecycleGroup(), nullptr);
    EXPECT_TRUE(shown->header()->lifecycleGroup()->isVisible());
    EXPECT_EQ(shown->contentTopGap(), 16);
}

TEST_F(MeetingPageTest, TheTranscriptTabShowsTurnsTalkTimesAndBuildsOnlyTurnsNearTheView) {
    const Meeting meeting = insertedMeeting();
    say(meeting, Segment::Channel::you, {"Hello everyone"}, 0, 10'000);
    say(meeting, Segment::Channel::others, {"Thanks for joining"}, 65'000, 10'000);
    // Speaker 0 talks from 60'000 to 70'000 ms. The call's words at 65'000 fall inside, so their
    // turn is labelled "Speaker 1": the index counts from 0, the label from 1.
    store_->replaceSpeakerTurns({SpeakerTurn{0, 60'000, 70'000}}, meeting.id);
    state_.applyPageTab(PageTab::transcript);
    open(meeting);
    TranscriptPage* transcript = meetingPage()->transcript();
    ASSERT_TRUE(transcript->isVisible());
    const auto& built = transcript->turns()->builtTurns();
    ASSERT_EQ(built.size(), 2U);
    EXPECT_EQ(built.at(0)->timeLabel()->text(), "0:00");
    EXPECT_EQ(built.at(0)->speakerLabel()->text(), "You");
    EXPECT_EQ(testing::shownText(*built.at(0)->textLabel()), "Hello everyone");
    // 65'000 ms are 65 seconds, shown as 1:05.
    EXPECT_EQ(built.at(1)->timeLabel()->text(), "1:05");
    EXPECT_EQ(built.at(1)->speakerLabel()->text(), "Speaker 1");
    // Each side's name in its colour, still once the page has painted.
    testing::renderedWidget(*transcript);
    EXPECT_EQ(built.at(0)->speakerLabel()->palette().color(QPalette::WindowText),
              Palette::orangeText.resolve(ThemeEnvironment::appearance(transcript)));
    EXPECT_EQ(built.at(1)->speakerLabel()->palette().color(QPalette::WindowText),
              Palette::t2.resolve(ThemeEnvironment::appearance(transcript)));
    // The user's words count as 1'000 ms of talk. The meeting's length runs to the end of the
    // call's words: 65'000 + 1'000 = 66'000 ms.
    EXPECT_EQ(transcript->youLabel()->text().toStdString(), "You " + minutesText(1'000));
    EXPECT_EQ(transcript->durationLabel()->text().toStdString(), minutesText(66'000));
    EXPECT_FALSE(transcript->micOnlyNote()->isVisible()) << "no others file, so not known to be mic only";
    // The header travels with the tab.
    EXPECT_TRUE(transcript->isAncestorOf(meetingPage()->header()));
    snapshot("meeting-transcript");

    // Four hundred more turns, 5'000 ms apart, make the column far taller than the view. If every
    // turn got its own view, the bound of 60 below would be broken.
    sayTurns(meeting, 400, 200'000, 5'000, "A turn of a long meeting, long enough to wrap, number ");
    state_.reloadSelectedMeeting();
    pump();
    ASSERT_GT(transcript->turns()->count(), 2U);
    EXPECT_LT(built.size(), 60U) << "only the turns near the visible part are built";
    EXPECT_GT(built.size(), 0U);
}

TEST_F(MeetingPageTest, AFocusedMomentIsCentredAndCleared) {
    const Meeting meeting = insertedMeeting();
    sayTurns(meeting, 80, 1'000, 20'000);
    state_.applyPageTab(PageTab::transcript);
    open(meeting);
    TranscriptPage* transcript = meetingPage()->transcript();
    // The page starts at the top, so any later scroll value above 0 comes from the focus request.
    EXPECT_EQ(transcript->scroll()->verticalScrollBar()->value(), 0);
    // Turn 60 starts at 1'000 + 60 × 20'000 = 1'201'000 ms, and the extra 500 puts the moment
    // inside it, not on its edge. With 80 turns, 19 follow it, which leaves room below to centre
    // it.
    state_.applyTranscriptFocusMs(1'000 + 60 * 20'000 + 500);
    pump();
    EXPECT_EQ(state_.transcriptFocusMs.get(), std::nullopt);
    const int value = transcript->scroll()->verticalScrollBar()->value();
    EXPECT_GT(value, 0);
    const auto& built = transcript->turns()->builtTurns();
    // Turns far from the view have no widget, so the scroll must also have built this one.
    // Asserted first because `at(60)` throws when it is absent.
    ASSERT_TRUE(built.contains(60));
    const QPoint centre =
        built.at(60)->mapTo(transcript->scroll()->viewport(), built.at(60)->rect().center());
    EXPECT_NEAR(centre.y(), transcript->scroll()->viewport()->height() / 2, 3);
}

TEST_F(MeetingPageTest, AFocusRequestIsClearedEvenWithoutTurns) {
    const Meeting meeting = insertedMeeting();
    state_.applyPageTab(PageTab::transcript);
    open(meeting);
    // There is nothing to scroll to, yet the request must still be used up; left in the state, it
    // would remain pending after the page had dealt with it.
    state_.applyTranscriptFocusMs(500);
    pump();
    EXPECT_EQ(state_.transcriptFocusMs.get(), std::nullopt);
    EXPECT_EQ(meetingPage()->transcript()->turns()->count(), 0U);
}

TEST_F(MeetingPageTest, ALiveMeetingFollowsItsTranscript) {
    const Meeting meeting = insertedMeeting();
    sayTurns(meeting, 40, 0, 20'000);
    // Made active before the page opens, so the first layout already has to land on the last turn.
    state_.applyActiveMeeting(
        ActiveMeeting{meeting.id, meeting.title, meeting.startedAt, Meeting::State::recording});
    state_.applyPageTab(PageTab::transcript);
    open(meeting);
    TranscriptPage* transcript = meetingPage()->transcript();
    // The last turn's bottom edge meets the bottom of the visible area.
    const auto lastBottom = [transcript] {
        // The built turns are ordered by index, so the last entry is the meeting's last turn only
        // while the end of the column is built, as it is when the page follows.
        const TurnView* last = transcript->turns()->builtTurns().rbegin()->second;
        return last->mapTo(transcript->scroll()->viewport(), QPoint(0, last->height())).y();
    };
    EXPECT_NEAR(lastBottom(), transcript->scroll()->viewport()->height(), 1);
    EXPECT_GT(transcript->scroll()->verticalScrollBar()->value(), 0);
    // The 40 turns start from 0 to 780'000 ms, so words at 900'000 come after them all and become
    // turn 41.
    say(meeting, Segment::Channel::others, {"The newest words"}, 900'000, 20'000);
    state_.reloadSelectedMeeting();
    pump();
    ASSERT_EQ(state_.selectedTurns.get().size(), 41U);
    EXPECT_EQ(testing::shownText(*transcript->turns()->builtTurns().rbegin()->second->textLabel()),
              "The newest words");
    EXPECT_NEAR(lastBottom(), transcript->scroll()->viewport()->height(), 1);

    // Once the recording stops the page no longer follows: a new turn moves nothing.
    state_.applyActiveMeeting(std::nullopt);
    // Twice: the ask bar drops its catch-up row, and the page takes the height it frees first.
    pump();
    pump();
    // Read only after the layout has settled, so that the comparison below measures the new turn's
    // effect and not that of the freed height.
    const int value = transcript->scroll()->verticalScrollBar()->value();
    say(meeting, Segment::Channel::you, {"After the end"}, 950'000, 20'000);
    state_.reloadSelectedMeeting();
    pump();
    ASSERT_EQ(state_.selectedTurns.get().size(), 42U);
    EXPECT_EQ(transcript->scroll()->verticalScrollBar()->value(), value);
}

TEST_F(MeetingPageTest, ALiveTranscriptAfterEachReloadShowsTheTurnsOfTheWholeMeeting) {
    using Channel = Segment::Channel;
    const Meeting meeting = insertedMeeting();
    state_.applyActiveMeeting(
        ActiveMeeting{meeting.id, meeting.title, meeting.startedAt, Meeting::State::recording});
    state_.applyPageTab(PageTab::transcript);
    open(meeting);
    TranscriptPage* transcript = meetingPage()->transcript();
    // Reloads, then compares the page with turns worked out afresh from all the loaded segments,
    // so an error in updating step by step cannot hide. A failed ASSERT leaves only this lambda:
    // the later steps of the test still run.
    const auto reloadAndCompare = [&](const char* step) {
        SCOPED_TRACE(step);
        state_.reloadSelectedMeeting();
        pump();
        const auto& loaded = state_.selectedMeeting.get();
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(transcript->turns()->turns(),
                  Transcript::turns(loaded->segments, {}, loaded->speakerTurns));
        // The page copies only the segments after those that stayed, and holds the meeting loaded.
        EXPECT_EQ(meetingPage()->model().whole(), *loaded);
    };
    for (int number = 0; number < 3; ++number) {
        // Segments at 0, 2'000 and 4'000 ms on one channel, with nobody between them, so each
        // lengthens the user's turn instead of starting another.
        say(meeting, Channel::you, {"and so on"}, number * 2'000, 1'000);
        reloadAndCompare("the user's turn grows");
    }
    say(meeting, Channel::others, {"right"}, 7'000, 1'000);
    reloadAndCompare("the call answers");
    // An echo of the user's words heard late changes an early turn in a load the page does not render; the
    // next load only adds a turn, and the page still shows the early one changed.
    say(meeting, Channel::others, {"and so on"}, 2'050, 1'000);
    // No `pump()` between this load and the next, so the page meets both changes at once. It must
    // compare with what it last showed, not with the load just before.
    state_.applySelectedMeeting(store_->meeting(meeting.id));
    say(meeting, Channel::you, {"one more"}, 9'000, 1'000);
    state_.applySelectedMeeting(store_->meeting(meeting.id));
    pump();
    // Checked before `reloadAndCompare`, whose own reload could put right a turn the page had
    // missed.
    EXPECT_EQ(transcript->turns()->turns(), state_.selectedTurns.get());
    reloadAndCompare("an echo heard late, then a new turn");
    // Only the speakers change and no segment does, so the page cannot take unchanged segments to
    // mean unchanged turns.
    store_->replaceSpeakerTurns({SpeakerTurn{1, 4'000, 5'000}, SpeakerTurn{0, 7'000, 8'000}}, meeting.id);
    reloadAndCompare("the diarizer's turns");
}

TEST_F(MeetingPageTest, TheMenuCopiesRevealsAndDeletesOnlyOnceTheMeetingIsNoLongerActive) {
    const Meeting meeting = insertedMeeting();
    // A meeting still being processed counts as active too: copying and deleting wait for it,
    // while renaming does not.
    state_.applyActiveMeeting(
        ActiveMeeting{meeting.id, meeting.title, meeting.startedAt, Meeting::State::processing});
    open(meeting);
    EXPECT_FALSE(menuAction("meeting-copy")->isEnabled());
    EXPECT_FALSE(menuAction("meeting-delete")->isEnabled());
    EXPECT_TRUE(menuAction("meeting-rename")->isEnabled());
    EXPECT_EQ(menuAction("meeting-reveal")->text(), "Show recording in the file manager");

    state_.applyActiveMeeting(std::nullopt);
    pump();
    ASSERT_TRUE(menuAction("meeting-copy")->isEnabled());
    auto pasteboard = std::make_shared<platform::FakePasteboard>();
    platform::Pasteboard::install(pasteboard);
    menuAction("meeting-copy")->trigger();
    // The fake is taken out before the ASSERT, which returns from the test on failure and would
    // otherwise leave it installed for the tests that follow. The file viewer below is handled in
    // the same way.
    platform::Pasteboard::install(nullptr);
    ASSERT_EQ(pasteboard->items().size(), 1U);
    EXPECT_TRUE(pasteboard->items()[0].types[0].second.starts_with("# Weekly sync"));

    auto viewer = std::make_shared<platform::FakeFileViewer>();
    platform::FileViewer::install(viewer);
    menuAction("meeting-reveal")->trigger();
    platform::FileViewer::install(nullptr);
    ASSERT_EQ(viewer->requests().size(), 1U);
    // The request names the folder that holds the user's audio file, not the file itself.
    EXPECT_EQ(viewer->requests()[0].folder, meeting.you.audioURL.parent_path());

    menuAction("meeting-delete")->trigger();
    // The page only passes on the request, recorded here with the meeting's selection. The meeting
    // stays open, which is why the rename below still has a page to act on.
    EXPECT_EQ(deletions_, std::vector<WindowSelection>{WindowSelection::meeting(meeting.id)});

    menuAction("meeting-rename")->trigger();
    pump();
    EXPECT_TRUE(meetingPage()->header()->titleField()->isVisible());

    // Found by name among the menu's children, since `menuAction` looks at actions and not at
    // submenus.
    QMenu* info = meetingPage()->topBar()->actionsButton()->menu()->findChild<QMenu*>("meeting-info");
    ASSERT_NE(info, nullptr);
    QStringList lines;
    for (QAction* line : info->actions()) {
        lines << line->text();
        // The lines only inform, so none of them can be chosen.
        EXPECT_FALSE(line->isEnabled());
    }
    ASSERT_EQ(lines.size(), 3) << "the time and the two talk times: no source, no end";
    EXPECT_TRUE(lines[1].startsWith("You "));
}

TEST_F(MeetingPageTest, AFailedSaveShowsWithRetryAndAMicrophoneOnlyRecordingSaysSo) {
    const Meeting meeting = insertedMeeting();
    // The call's file exists but holds only 44 zero bytes. The file has to be there: without one,
    // as in the transcript test above, the page does not claim that only the user was recorded.
    std::ofstream(meeting.others.audioURL, std::ios::binary) << std::string(44, '\0');
    open(meeting);
    SaveFailureNotice* notice = meetingPage()->saveFailure();
    EXPECT_FALSE(notice->isVisible());
    // The error is set in the state under this meeting's notes, so no save has to fail for the
    // notice to appear.
    state_.notesSaveErrors.set({{NotesTarget::meeting(meeting.id), "Couldn’t save your notes."}});
    pump();
    ASSERT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->retryButton()->text(), "Retry saving");

    state_.applyPageTab(PageTab::transcript);
    // The note lies on the transcript tab, and `isVisible()` is true only when all its parents
    // show too, so the tab must be on screen first.
    pump();
    EXPECT_TRUE(meetingPage()->transcript()->micOnlyNote()->isVisible());
    EXPECT_EQ(meetingPage()->transcript()->micOnlyNote()->text(), "Only your side was recorded.");
}

TEST_F(MeetingPageTest, AHiddenSidebarPushesTheTopBarPastTheWindowButtons) {
    const Meeting meeting = insertedMeeting();
    open(meeting);
    EXPECT_EQ(meetingPage()->topBar()->leading(), 68);
    ThemeEnvironment::setDaylightInset(window_.get(), 120);
    // No `pump()` since the inset was set: the top bar has to follow the window's inset at once,
    // moving from 68 to 232.
    EXPECT_EQ(meetingPage()->topBar()->leading(), 232);
}

} // namespace
} // namespace tamsel::app::testing
