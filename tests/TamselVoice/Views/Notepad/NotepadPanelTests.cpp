// The notepad panel and its document offscreen, driven by the UI state: showing and hiding, the refused
// close, the kept frame, the two phases, typing handed to the notes and the footer's status action.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "Platform/Text/Calendar.h"
#include "TamselVoice/State/Notepad/NotepadFrame.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Notepad/Notepad.h"
#include "TamselVoice/Views/Notepad/NotepadDocument.h"
#include "TamselVoice/Views/Notepad/NotepadTranscript.h"
#include "TamselVoice/Views/Notepad/NotepadView.h"
#include "TamselVoice/Views/Notes/MeetingLifecycleGroup.h"
#include "TamselVoice/Views/Notes/NotesEditor.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app {
namespace {

// Builds a Notepad on the test's UI state, changes that state and checks what the panel and its
// document show. makeNotepad() routes the panel's callbacks into lists of meeting ids, so a
// pressed button is proven by the id it hands on. startRecording() puts the panel into its
// recording phase, while applyNotepadEnded() shows a meeting that is over. Widgets follow the
// state through the event loop, so tests run processEvents() between a change and reading the
// widgets, and look up the document only after that.
class NotepadPanelTest : public testing::AppStateTest {
protected:
    NotepadPanelTest() { testing::ensureOffscreenApplication(); }

    // Handling one event can post others, for example a layout pass after a changed text, so a
    // single round may leave the widgets half updated.
    void processEvents() {
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::processEvents();
        }
    }

    // The callbacks capture the fixture, so the notepad must not outlive it; the tests hold it in
    // a local variable. Notepads made in one test share defaults_, which lets a second one read
    // the frame that the first one saved.
    std::unique_ptr<Notepad> makeNotepad() {
        return std::make_unique<Notepad>(
            state_, [this](const platform::UUID& id) { expanded_.push_back(id); },
            [this](const platform::UUID& id) { stopped_.push_back(id); }, [] {},
            [this](const platform::UUID& id) { enhanced_.push_back(id); }, defaults_);
    }

    // The meeting recording now, with the notepad showing it.
    Meeting startRecording() {
        Meeting meeting = insertedMeeting("Planning");
        state_.activeMeeting.set(
            ActiveMeeting{meeting.id, meeting.title, meeting.startedAt, Meeting::State::recording});
        // activeMeeting says what is being recorded and notepadMeeting carries what the page
        // shows. Both name the same meeting here, with empty notes and no transcript turns.
        state_.notepadMeeting.set(NotepadMeeting{meeting, MeetingNotes{}, {}});
        return meeting;
    }

    std::vector<platform::UUID> expanded_;
    std::vector<platform::UUID> stopped_;
    std::vector<platform::UUID> enhanced_;
};

TEST_F(NotepadPanelTest, FollowsTheStateAndStaysHiddenAfterCloseUntilReopened) {
    const std::unique_ptr<Notepad> notepad = makeNotepad();
    QWidget* panel = notepad->panel();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Meeting notes"));
    // The panel appears by itself when a recording starts, so it must not take the keyboard from
    // the window in use.
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(panel->minimumSize(), QSize(360, 420));
    EXPECT_EQ(panel->maximumSize(), QSize(560, 1240));
    // The mask covers both buttons, so the check fails if either of them is present.
    EXPECT_FALSE(panel->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    startRecording();
    processEvents();
    EXPECT_TRUE(panel->isVisible());

    // The close button is refused; the state hides the panel for this recording.
    EXPECT_FALSE(panel->close());
    processEvents();
    EXPECT_FALSE(panel->isVisible());
    // Hiding the panel must not end the recording, which is also what lets reopenNotepad() bring
    // it back.
    EXPECT_TRUE(state_.activeMeeting.get().has_value());

    state_.reopenNotepad();
    processEvents();
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(NotepadPanelTest, FirstFrameComesFromTheScreenAndMovesAreKept) {
    const std::unique_ptr<Notepad> notepad = makeNotepad();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const platform::Rect expected = NotepadFrame::initial(
        platform::Rect{double(area.x()), double(area.y()), double(area.width()), double(area.height())});
    const QRect frame = notepad->panel()->geometry();
    // The computed frame is in doubles while a widget's geometry is in whole pixels, so it is
    // rounded before the two are compared.
    EXPECT_EQ(frame, QRectF(expected.x, expected.y, expected.width, expected.height).toRect());

    // The panel has to be visible before it is moved: Qt holds back the move and resize events of
    // a hidden widget until it is shown.
    startRecording();
    processEvents();
    // 400 by 500 lies within the panel's limits of 360 to 560 by 420 to 1240, so the size is taken
    // as given and the saved frame can be compared exactly.
    notepad->panel()->setGeometry(40, 50, 400, 500);
    processEvents();
    EXPECT_EQ(NotepadFrame::saved(defaults_), (platform::Rect{40, 50, 400, 500}));

    // A later launch comes back there.
    const std::unique_ptr<Notepad> again = makeNotepad();
    EXPECT_EQ(again->panel()->geometry(), QRect(40, 50, 400, 500));
}

TEST_F(NotepadPanelTest, RecordingPhaseShowsItsTextsAndStopHandsOnTheMeeting) {
    const std::unique_ptr<Notepad> notepad = makeNotepad();
    const Meeting meeting = startRecording();
    processEvents();
    NotepadDocument* document = notepad->panel()->findChild<NotepadView*>()->document();
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->recording());
    EXPECT_EQ(document->closeLabel(), QStringLiteral("Hide notepad, keep recording"));
    EXPECT_EQ(document->editor()->placeholder(),
              QStringLiteral("Start writing. Let everyone know you’re recording."));
    EXPECT_EQ(document->emptyTranscriptTitle(), QStringLiteral("Listening…"));
    EXPECT_FALSE(document->timerText().isEmpty());
    // The test's stop callback only notes the id. The recording goes on in the state until the
    // lines below end it by hand.
    document->stopButton()->click();
    EXPECT_EQ(stopped_, std::vector<platform::UUID>{meeting.id});

    // The recording ends: the same document changes phase.
    state_.activeMeeting.set(std::nullopt);
    state_.applyNotepadEnded(EndedMeeting{meeting.id, meeting.title, meeting.startedAt, meeting.startedAt});
    processEvents();
    // Compares addresses: a document rebuilt for the new phase would fail here, and the pointer
    // taken during the recording would no longer be good.
    ASSERT_EQ(notepad->panel()->findChild<NotepadView*>()->document(), document);
    EXPECT_FALSE(document->recording());
    EXPECT_EQ(document->closeLabel(), QStringLiteral("Close notepad"));
    EXPECT_EQ(document->editor()->placeholder(), QStringLiteral("Start writing…"));
    EXPECT_EQ(document->emptyTranscriptTitle(), QStringLiteral("No transcript yet."));
    ASSERT_NE(document->statusGroup(), nullptr);
    // isVisibleTo() asks whether the group would show if the document did, so the answer does not
    // depend on the panel itself being on screen.
    EXPECT_TRUE(document->statusGroup()->isVisibleTo(document));
}

TEST_F(NotepadPanelTest, TypingReachesTheNotesInMarkdownForm) {
    const std::unique_ptr<Notepad> notepad = makeNotepad();
    startRecording();
    processEvents();
    NotesEditor* editor = notepad->panel()->findChild<NotepadView*>()->document()->editor();
    // The editor turns the typed "- " into a bullet, and Return opens the next item with a bullet
    // of its own. The saved notes keep the Markdown form, so "• milk\n• " on screen is "- milk\n-
    // " in the state, with the space after the last dash.
    QTest::keyClicks(editor, QStringLiteral("- milk"));
    QTest::keyClick(editor, Qt::Key_Return);
    processEvents();
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("• milk\n• "));
    ASSERT_TRUE(state_.notepadMeeting.get().has_value());
    EXPECT_EQ(state_.notepadMeeting.get()->notes.userNotes, "- milk\n- ");
    // The echo of the own save leaves the editor alone.
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("• milk\n• "));
}

TEST_F(NotepadPanelTest, AnyFooterStatusActionOpensTheEnhancedTab) {
    const std::unique_ptr<Notepad> notepad = makeNotepad();
    Meeting meeting = insertedMeeting("Review");
    meeting.state = Meeting::State::ready;
    state_.applyNotepadEnded(EndedMeeting{meeting.id, meeting.title, meeting.startedAt, meeting.startedAt});
    // Set after applyNotepadEnded(), whose EndedMeeting is given no state; the `ready` from above
    // reaches the document through this value.
    state_.notepadMeeting.set(NotepadMeeting{meeting, MeetingNotes{}, {}});
    processEvents();
    NotepadDocument* document = notepad->panel()->findChild<NotepadView*>()->document();
    ASSERT_NE(document, nullptr);
    MeetingLifecycleGroup* group = document->statusGroup();
    ASSERT_NE(group, nullptr);
    // A ready meeting with empty notes is offered as one to generate. The exact case is asserted
    // first, so that the click below is known to press that action.
    ASSERT_EQ(group->lifecycle().value(), MeetingLifecycle::Case::generate);
    group->button()->click();
    EXPECT_EQ(enhanced_, std::vector<platform::UUID>{meeting.id});
    EXPECT_TRUE(expanded_.empty());
}

TEST_F(NotepadPanelTest, FocusRequestIsTakenWhenATurnStartsAtOrAfterItAndWaitsOtherwise) {
    const std::unique_ptr<Notepad> notepad = makeNotepad();
    Meeting meeting = startRecording();
    std::vector<TranscriptTurn> turns(3);
    // The turns start at 0, 1000 and 2000 ms.
    for (std::size_t index = 0; index < turns.size(); ++index) {
        turns[index].startMs = static_cast<std::int64_t>(index) * 1000;
        turns[index].text = "turn";
    }
    state_.notepadMeeting.set(NotepadMeeting{meeting, MeetingNotes{}, turns});
    state_.applyNotepadTab(PageTab::transcript);
    processEvents();

    // No turn starts at or after 9000 ms, the last being at 2000, so the request has to stay in
    // the state until a fitting turn arrives.
    state_.notepadChatFocusMs.set(9000);
    processEvents();
    EXPECT_EQ(state_.notepadChatFocusMs.get(), 9000);

    // The first turn at or after 1500 ms is the one at 2000. Taking the request clears it, so the
    // same focus is not applied twice.
    state_.notepadChatFocusMs.set(1500);
    processEvents();
    EXPECT_EQ(state_.notepadChatFocusMs.get(), std::nullopt);
}

TEST_F(NotepadPanelTest, TheHeaderIsPaintedForTheMeetingsTimeOfDayAndItsTitleStandsOnIt) {
    const std::unique_ptr<Notepad> notepad = makeNotepad();
    const platform::Date today = platform::Calendar::current().startOfDay(platform::Date::now());
    struct Case {
        const char* name;
        double hour;
        bool onPaint;
    };
    // Both cases run on the same notepad, night first, so the morning case also shows that neither
    // the white ink nor the effect is carried over. The hours count from local midnight: 22.5 *
    // 3600 = 81000 seconds is 22:30.
    for (const Case& item : {Case{"night", 22.5, true}, Case{"morning", 9, false}}) {
        SCOPED_TRACE(item.name);
        Meeting meeting = insertedMeeting("Late call");
        meeting.startedAt = today.addingSeconds(item.hour * 3600);
        state_.applyNotepadEnded(
            EndedMeeting{meeting.id, meeting.title, meeting.startedAt, meeting.startedAt});
        state_.notepadMeeting.set(NotepadMeeting{meeting, MeetingNotes{}, {}});
        processEvents();
        NotepadDocument* document = notepad->panel()->findChild<NotepadView*>()->document();
        ASSERT_NE(document, nullptr);
        // A fixed size gives the sampled points below a known place: x = 220 is the middle of the
        // 440 wide page.
        document->resize(440, 700);
        QLabel* title = nullptr;
        for (QLabel* label : document->findChildren<QLabel*>()) {
            if (label->text() == "Late call") {
                title = label;
            }
        }
        ASSERT_NE(title, nullptr);
        // Screen readers should announce the title as a heading and read its plain text, whichever
        // way it is painted.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(title)->role(), QAccessible::Heading);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(title)->text(QAccessible::Name), "Late call");
        const QColor ink = title->palette().color(QPalette::WindowText);
        if (item.onPaint) {
            EXPECT_EQ(ink.rgb(), QColor(Qt::white).rgb());
            // White text on the picture comes with a graphics effect; on the plain page the title
            // has its normal ink and no effect at all.
            EXPECT_NE(title->graphicsEffect(), nullptr);
        } else {
            EXPECT_EQ(ink, Palette::t1.resolve(Appearance::light));
            EXPECT_EQ(title->graphicsEffect(), nullptr);
        }

        // The picture fills the top, over the empty middle of the drag bar, and fades into the page.
        const QImage picture = testing::renderedWidget(*document);
        // Full alpha near the top edge shows that the picture reaches behind the drag bar. At y =
        // 143 the colour may differ from the page by no more than a tolerance of 8, so the fade
        // has ended there.
        EXPECT_EQ(picture.pixelColor(220, 4).alpha(), 255);
        EXPECT_TRUE(
            testing::colorsNear(picture.pixelColor(3, 143), Palette::page.resolve(Appearance::light), 8));
    }
}

TEST_F(NotepadPanelTest, TranscriptTextUnderThePointerCanBeSelectedAndCopied) {
    const std::unique_ptr<Notepad> notepad = makeNotepad();
    Meeting meeting = insertedMeeting("Planning");
    state_.applyNotepadEnded(EndedMeeting{meeting.id, meeting.title, meeting.startedAt, meeting.startedAt});
    std::vector<TranscriptTurn> turns(3);
    // The tags in the first text must appear as typed characters. A label that read them as rich
    // text would show fewer characters than the transcript and fail the comparison with
    // shownText() below.
    const char* texts[] = {"We ship the notes on Friday, after the review with <b>everyone</b>.",
                           "Sounds good to me.", "Then that is settled."};
    for (std::size_t index = 0; index < turns.size(); ++index) {
        turns[index].startMs = static_cast<std::int64_t>(index) * 4000;
        turns[index].text = texts[index];
    }
    state_.notepadMeeting.set(NotepadMeeting{meeting, MeetingNotes{}, turns});
    state_.applyNotepadTab(PageTab::transcript);
    processEvents();
    NotepadDocument* document = notepad->panel()->findChild<NotepadView*>()->document();
    ASSERT_NE(document, nullptr);
    NotepadTranscriptList* list = document->transcriptList();
    list->resize(300, 600);
    processEvents();
    // Taken before the pointer enters the list, so it holds the painted words alone and serves as
    // the reference for the picture with the label.
    const QImage painted = testing::renderedWidget(*list->viewport());
    auto pointAt = [list](int row) {
        // The event goes straight to the viewport at the centre of the row, in viewport
        // coordinates, so the real cursor need not move. No button is held, which makes it a hover
        // and not a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(list->visualRect(list->model()->index(row, 0)).center()),
                         QCursor::pos(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        QCoreApplication::processEvents();
    };

    // Only the row under the pointer carries selectable text, laid exactly over the painted words.
    EXPECT_EQ(list->selectableText(0), nullptr);
    pointAt(0);
    QLabel* first = list->selectableText(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(list->selectableText(1), nullptr);
    EXPECT_EQ(testing::shownText(*first), QString::fromUtf8(texts[0]));
    EXPECT_TRUE(first->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The label draws glyph edges a little differently; a line out of place would differ fully.
    const QImage selectable = testing::renderedWidget(*list->viewport());
    // Counting over the whole viewport also catches words that moved in the rows without a label,
    // and gives one failure that tells how far off the picture is.
    int misplaced = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            misplaced +=
                testing::colorsNear(selectable.pixelColor(x, y), painted.pixelColor(x, y), 64) ? 0 : 1;
        }
    }
    EXPECT_EQ(misplaced, 0);
    // The painted words of that row give way to the label's.
    QImage listAlone(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    listAlone.fill(Qt::transparent);
    // Empty render flags leave out child widgets and the window background. The label is therefore
    // missing from this picture, and only what the list paints itself lands on the transparent
    // image.
    list->viewport()->render(&listAlone, QPoint(), QRegion(), QWidget::RenderFlags());
    QImage blank(first->size(), QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    // The area under the label must be fully transparent; otherwise the words would be drawn
    // twice, with doubled edges.
    EXPECT_EQ(listAlone.copy(first->geometry()), blank);

    // Counts characters from 0: "We " takes 0 to 2, so four characters from 3 are "ship".
    first->setSelection(3, 4);
    EXPECT_EQ(first->selectedText(), "ship");
    QTest::keyClick(first, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ship");

    // A selection stays while the pointer moves on; starting one elsewhere drops it.
    pointAt(1);
    // Row 0 keeps its label because text is selected in it, while row 1 gets one for the pointer,
    // so two rows can carry labels at once.
    EXPECT_EQ(list->selectableText(0), first);
    QLabel* second = list->selectableText(1);
    ASSERT_NE(second, nullptr);
    // A press and release at the same point starts a selection in row 1 without selecting any
    // text. That is enough to drop the one in row 0.
    QTest::mousePress(second, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTest::mouseRelease(second, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    processEvents();
    EXPECT_EQ(list->selectableText(0), nullptr);
    pointAt(2);
    // Row 1 has nothing selected, so unlike row 0 before, it loses its label as soon as the
    // pointer moves on to row 2.
    EXPECT_EQ(list->selectableText(1), nullptr);
    EXPECT_NE(list->selectableText(2), nullptr);
}

} // namespace
} // namespace tamsel::app
