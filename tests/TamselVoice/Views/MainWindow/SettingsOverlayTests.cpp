// The settings card over the main window: its size, its dimming, and the keys and clicks it keeps from
// the content behind it.
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/MainWindow/DaylightWindow.h"
#include "TamselVoice/Views/MainWindow/MainWindowContent.h"
#include "TamselVoice/Views/MainWindow/SettingsHostWindow.h"
#include "TamselVoice/Views/MainWindow/SettingsOverlayView.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"
#include "tests/TamselVoice/Views/MainWindow/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

// Counts the Escape presses and releases that reach a widget.
class EscapeProbe : public QObject {
public:
    int presses = 0;
    int releases = 0;

protected:
    // Returning false lets the event go on to the widget, so the probe only watches. The cast is
    // valid because the type has been checked before it.
    bool eventFilter(QObject*, QEvent* event) override {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            (event->type() == QEvent::KeyPress ? presses : releases) += 1;
        }
        return false;
    }
};

class SettingsOverlayTest : public testing::MainWindowTest {
protected:
    SettingsOverlayTest() { showActive(); }

    // The overlay is checked after a pump, and a failed ASSERT here returns to the test without
    // ending it.
    void openSettings() {
        settings_.show(SettingsWindow::Tab::general);
        pump();
        ASSERT_TRUE(settings_.isPresented.get());
        ASSERT_NE(main_->overlay(), nullptr);
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    QWidget* settingsControl(const char* name) { return settings_.view()->findChild<QWidget*>(name); }
    // A key sent as X11 sends it: to the focused widget, flagged as a repeat when it is one.
    void sendKey(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers = {},
                 bool autoRepeat = false) {
        // sendEvent delivers before it returns, so the event can live on the stack, and callers
        // can check the result without a pump.
        QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(focused(), &event);
    }
};

// In the 1440 by 900 window the card is 1440 - 2 * 180 = 1080 wide, and its 640 height is centred
// at (900 - 640) / 2 = 130.
TEST_F(SettingsOverlayTest, DimsTheContentAroundACentredCard) {
    openSettings();
    SettingsOverlayView* overlay = main_->overlay();
    EXPECT_EQ(overlay->geometry(), main_->background()->rect());
    EXPECT_EQ(overlay->settingsHost()->geometry(), QRect(180, 130, 1080, 640));
    EXPECT_EQ(overlay->lift()->geometry(), overlay->settingsHost()->geometry());
    EXPECT_TRUE(overlay->isAncestorOf(focused()) || focused() == overlay);

    const QImage image = testing::renderedWidget(*main_->background());
    const QColor side = Palette::side.resolve(Appearance::light);
    // Halving each channel is what a black layer at half opacity gives over the sidebar's colour.
    const QColor dimmed(side.red() / 2, side.green() / 2, side.blue() / 2);
    EXPECT_TRUE(testing::colorsNear(image.pixelColor(60, 450), dimmed))
        << image.pixelColor(60, 450).name().toStdString();
    // The card ends at x 1260 and y 770, so this point lies outside it on both axes, while (720,
    // 140) below is just 10 pixels inside its top edge.
    EXPECT_TRUE(testing::colorsNear(image.pixelColor(1400, 880), dimmed));
    // The card itself is not dimmed: the settings panel lies on it in the page colour.
    EXPECT_TRUE(testing::colorsNear(image.pixelColor(720, 140), Palette::page.resolve(Appearance::light)))
        << image.pixelColor(720, 140).name().toStdString();

    // Growing the window keeps the 180 margins up to the widest card.
    main_->window()->resize(1700, 900);
    pump();
    // 1700 - 2 * 180 would give 1340, so the limit of 1200 takes over here.
    EXPECT_EQ(overlay->settingsHost()->width(), 1200);
}

// The saved selection covers 1 to 4, the "ell" of "hello". "hi" has only two characters, so the
// end is clipped to 2 and one character stays selected.
TEST_F(SettingsOverlayTest, EscapeClosesAndPutsTheCaretBackClippedToTheText) {
    QLineEdit* field = searchField();
    field->setFocus();
    field->setText("hello");
    field->setSelection(1, 3);
    openSettings();
    // The text shrinks while the card shows.
    field->setText("hi");

    sendKey(QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_FALSE(settings_.isPresented.get());
    // The overlay is gone as soon as the key is handled; the focus and selection are checked after
    // the pump.
    EXPECT_EQ(main_->overlay(), nullptr);
    pump();
    EXPECT_EQ(focused(), field);
    EXPECT_EQ(field->selectionStart(), 1);
    EXPECT_EQ(field->selectionLength(), 1);

    // The used Escape's repeats and release never reach the field.
    EscapeProbe probe;
    // The filter goes on after the press that closed the card, so both counts start with what
    // follows it.
    field->installEventFilter(&probe);
    // X11 reports a held key as pairs of release and press, flagged here as repeats. The host must
    // swallow these until the real release, which is unflagged and ends escapeHeld; otherwise
    // holding Escape a little long would also act on the search field.
    sendKey(QEvent::KeyRelease, Qt::Key_Escape, {}, true);
    sendKey(QEvent::KeyPress, Qt::Key_Escape, {}, true);
    sendKey(QEvent::KeyRelease, Qt::Key_Escape);
    EXPECT_EQ(probe.presses, 0);
    EXPECT_EQ(probe.releases, 0);
    EXPECT_FALSE(main_->host().escapeHeld());
    // The next Escape is the field's again.
    sendKey(QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_EQ(probe.presses, 1);
}

// The slot is set by hand and nothing here runs the state's endRecording, so the test clears it
// itself. Until then Escape belongs to the recording and the card stays.
TEST_F(SettingsOverlayTest, EscapeDuringAShortcutRecordingEndsOnlyTheRecording) {
    openSettings();
    state_.recordingSlot.set(Shortcuts::Slot::toggle);
    sendKey(QEvent::KeyPress, Qt::Key_Escape);
    sendKey(QEvent::KeyRelease, Qt::Key_Escape);
    EXPECT_TRUE(settings_.isPresented.get());
    // The state's endRecording clears the slot; the card closes on the next Escape only once it has.
    state_.recordingSlot.set(std::nullopt);

    // Escape with Shift is not the closing key; the plain press after it is.
    sendKey(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(settings_.isPresented.get());
    sendKey(QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_FALSE(settings_.isPresented.get());
}

TEST_F(SettingsOverlayTest, TabCyclesThroughTheCardsControlsOnly) {
    openSettings();
    QWidget* overlay = main_->overlay();
    ASSERT_EQ(focused(), overlay);
    // Round the card's controls, ending with its close button, and back to the card itself.
    std::vector<QWidget*> loop;
    // Forty steps bound the walk: if focus never came back to the card, the loop would end and the
    // assertion after it would fail.
    for (int step = 0; step < 40; ++step) {
        sendKey(QEvent::KeyPress, Qt::Key_Tab);
        if (focused() == overlay) {
            break;
        }
        ASSERT_TRUE(overlay->isAncestorOf(focused()));
        loop.push_back(focused());
    }
    ASSERT_EQ(focused(), overlay);
    // With fewer controls the checks on the first and last would say little about a loop.
    ASSERT_GT(loop.size(), 2u);
    EXPECT_EQ(loop.back(), settingsControl("settings-close"));
    sendKey(QEvent::KeyPress, Qt::Key_Tab);
    EXPECT_EQ(focused(), loop.front());

    // A held Tab does not repeat; Shift+Tab walks back round the loop.
    sendKey(QEvent::KeyPress, Qt::Key_Tab, {}, true);
    EXPECT_EQ(focused(), loop.front());
    // From the first control the way back leads to the card itself, and from there to the last
    // control, so the loop closes in both directions.
    sendKey(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), overlay);
    sendKey(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), settingsControl("settings-close"));

    // Focus asked for behind the card stays in it.
    EXPECT_FALSE(main_->host().makeFirstResponder(searchField()));
    // makeFirstResponder refuses with false, but setFocus goes straight to Qt and past that check,
    // so the focus has to be kept in the card here as well.
    searchField()->setFocus();
    EXPECT_TRUE(main_->host().isSettingsResponder(focused()));
}

// The shortcut is fired once before the card opens, to prove that it works; otherwise a count that
// stays put would show nothing. Afterwards the keys go to the card's focused widget, which is in
// the same window as the action.
TEST_F(SettingsOverlayTest, TheContentsCommandsDoNothingBehindTheCard) {
    int newMeetings = 0;
    auto* newMeeting = new QAction(main_->window());
    newMeeting->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    QObject::connect(newMeeting, &QAction::triggered, [&] { ++newMeetings; });
    main_->window()->addAction(newMeeting);
    QTest::keyClick(main_->window(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(newMeetings, 1);

    openSettings();
    QTest::keyClick(focused(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(focused(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(newMeetings, 1);
    EXPECT_FALSE(state_.searchFocused.get());
    EXPECT_TRUE(settings_.isPresented.get());
}

// The section starts at meetings, so that a click getting through to Home would change it.
TEST_F(SettingsOverlayTest, ClicksAndScrollsOnTheDimmedAreaDoNothing) {
    state_.applySection(SidebarSection::meetings);
    pump();
    QAbstractButton* home = nullptr;
    for (QAbstractButton* button : main_->background()->findChildren<QAbstractButton*>()) {
        if (button->text() == "Home") {
            home = button;
        }
    }
    ASSERT_NE(home, nullptr);
    openSettings();
    // The point is taken through global coordinates because the button and the overlay have
    // different parents; it is the button's centre as the overlay sees it.
    const QPoint onHome = main_->overlay()->mapFromGlobal(home->mapToGlobal(home->rect().center()));
    QTest::mouseClick(main_->overlay(), Qt::LeftButton, {}, onHome);
    pump();
    EXPECT_EQ(state_.section.get(), SidebarSection::meetings);
    EXPECT_TRUE(settings_.isPresented.get());
}

// A request made while the alert is up is kept in pendingSettings with its tab, not dropped.
// Cancelling the alert ends the sheet and opens that tab, and the empty calls_ shows that nothing
// was deleted on the way.
TEST_F(SettingsOverlayTest, SettingsAskedForDuringASheetOpenWhenItEnds) {
    const platform::UUID id = platform::UUID::random();
    main_->background()->confirmDelete(WindowSelection::dictation(id));
    pump();
    ASSERT_TRUE(main_->hasSheet());
    settings_.show(SettingsWindow::Tab::account);
    EXPECT_FALSE(settings_.isPresented.get());
    EXPECT_EQ(main_->pendingSettings, SettingsWindow::Tab::account);

    QMessageBox* alert = main_->background()->deleteAlert();
    ASSERT_NE(alert, nullptr);
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == "Cancel") {
            button->click();
        }
    }
    pump();
    EXPECT_TRUE(settings_.isPresented.get());
    EXPECT_EQ(settings_.page(), SettingsWindow::Tab::account);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(SettingsOverlayTest, TheShadowFollowsTheAppearance) {
    openSettings();
    SettingsOverlayView* overlay = main_->overlay();
    // The static cast relies on the lift's effect being a drop shadow and does not check it.
    auto* shadow = static_cast<QGraphicsDropShadowEffect*>(overlay->lift()->graphicsEffect());
    EXPECT_DOUBLE_EQ(shadow->blurRadius(), 40);
    ThemeEnvironment::setAppearance(main_->window(), Appearance::dark);
    // No pump comes between the change and the checks, so the shadow must be updated within
    // setAppearance itself.
    EXPECT_DOUBLE_EQ(shadow->blurRadius(), 60);
    // QColor keeps alpha as an integer, so 0.85 comes back only nearly equal and needs the
    // tolerance.
    EXPECT_NEAR(shadow->color().alphaF(), 0.85, 0.01);
    EXPECT_EQ(shadow->offset(), QPointF(0, 16));
}

} // namespace
} // namespace tamsel::app
