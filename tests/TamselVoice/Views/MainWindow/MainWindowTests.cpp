// The main window itself: its frame, closing, visibility, and where it puts keyboard focus.
#include "TamselVoice/Views/MainWindow/DaylightWindow.h"
#include "TamselVoice/Views/MainWindow/MainWindowContent.h"
#include "TamselVoice/Views/MainWindow/PageColumn.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"
#include "tests/TamselVoice/Views/MainWindow/MainWindowFixture.h"

#include <chrono>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;
using testing::MainWindowTest;

// The size and title hold before the first show, since the constructor sets them. Settings are
// open when the window closes, to show that closing also dismisses the card and removes its
// overlay.
TEST_F(MainWindowTest, IsTitledAndSizedAndOnlyHidesOnClose) {
    DaylightWindow* window = main_->window();
    EXPECT_EQ(window->windowTitle(), "Tamsel Voice");
    EXPECT_EQ(window->size(), QSize(1440, 900));
    EXPECT_EQ(window->minimumSize(), QSize(1100, 700));
    EXPECT_FALSE(window->isVisible());

    showActive();
    EXPECT_TRUE(state_.windowVisible.get());
    EXPECT_TRUE(state_.windowKey.get());

    settings_.show(SettingsWindow::Tab::general);
    ASSERT_TRUE(settings_.isPresented.get());
    window->close();
    pump();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(state_.windowVisible.get());
    EXPECT_FALSE(settings_.isPresented.get());
    EXPECT_EQ(main_->overlay(), nullptr);

    // The same window comes back.
    showActive();
    // The same pointer shows that closing hid the window without destroying it.
    EXPECT_EQ(main_->window(), window);
    EXPECT_TRUE(state_.windowVisible.get());
}

// The rows are in the state before the first show, so the page has its full content when it is
// built. A pump after show would let a late layout pass hide a wrong height.
TEST_F(MainWindowTest, ThePageItShowsFirstIsAtItsHeightBeforeTheLoopTurnsAgain) {
    // More recent captures than the window's height holds.
    state_.applyMeetingRows(testing::meetingRowsOnDays(20));
    pump();
    // What the window paints first comes next, with nothing else handled in between.
    main_->show();
    const QWidget* page = main_->background()->pageColumn()->page();
    ASSERT_NE(page, nullptr);
    testing::expectScrollHoldsItsContent(*page);
}

TEST_F(MainWindowTest, SavesItsFrameOnEveryResizeAndAWindowOfTheNextLaunchRestoresIt) {
    showActive();
    main_->window()->resize(1500, 950);
    pump();
    const auto saved = defaults_.object(MainWindow::frameKey);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(saved->is_array());
    ASSERT_EQ(saved->size(), 4U);
    // The frame is saved as x, y, width, height, so the size sits at 2 and 3.
    EXPECT_EQ((*saved)[2], 1500);
    EXPECT_EQ((*saved)[3], 950);

    // The old window must go first: a plain assignment would build the new one while the old one
    // still lived. The frame is read during construction, so the size is right before any show.
    main_.reset();
    main_ = std::make_unique<MainWindow>(state_, settings_, actions_, services());
    EXPECT_EQ(main_->window()->size(), QSize(1500, 950));
}

TEST_F(MainWindowTest, IgnoresASavedFrameThatIsNoFrame) {
    // Three ways to be no frame: not an array, three entries in place of four, and four entries
    // with one that is no number. Each falls back to the default size as a whole.
    for (const nlohmann::json& saved : {nlohmann::json("1500x950"), nlohmann::json::array({1, 2, 3}),
                                        nlohmann::json::array({0, 0, "wide", 900})}) {
        defaults_.set(MainWindow::frameKey, saved);
        main_.reset();
        main_ = std::make_unique<MainWindow>(state_, settings_, actions_, services());
        EXPECT_EQ(main_->window()->size(), QSize(1440, 900)) << saved.dump();
    }
    // A saved frame smaller than the minimum opens at the minimum.
    defaults_.set(MainWindow::frameKey, nlohmann::json::array({10, 10, 400, 300}));
    main_.reset();
    main_ = std::make_unique<MainWindow>(state_, settings_, actions_, services());
    // Both sides are raised separately: 400 to 1100 and 300 to 700.
    EXPECT_EQ(main_->window()->size(), QSize(1100, 700));
}

TEST_F(MainWindowTest, AskingForSearchFocusPutsItIntoTheSidebarField) {
    showActive();
    state_.searchFocused.set(true);
    pump();
    EXPECT_EQ(QApplication::focusWidget(), searchField());
}

TEST_F(MainWindowTest, NotesFocusFindsAnEditorCreatedWithinItsAttempts) {
    showActive();
    main_->focusNotesSoon();
    // The visible window's minute clock sleeps beside the attempts.
    ASSERT_TRUE(clock_->waitForSleepers(2));
    // This attempt finds no editor, and the request stays alive for a later one.
    pump();
    EXPECT_FALSE(main_->notesFocused());

    // The page's editor appears a moment later.
    auto* editor = new QTextEdit(main_->background()->pageColumn()->page());
    // A child added to a parent that already shows stays hidden until shown itself. The editor has
    // to be there before the clock moves, as the 100 ms wake the next attempt.
    editor->show();
    clock_->advance(100ms);
    ASSERT_TRUE(clock_->waitForSleepers(2));
    pump();
    EXPECT_TRUE(main_->notesFocused());
    EXPECT_EQ(QApplication::focusWidget(), editor);
}

TEST_F(MainWindowTest, NotesFocusDoesNothingWhileSettingsShow) {
    showActive();
    new QTextEdit(main_->background()->pageColumn()->page());
    settings_.show(SettingsWindow::Tab::general);
    main_->focusNotesSoon();
    // The request is refused at once, with no pump needed: nothing is left pending that could take
    // focus from the card later.
    EXPECT_FALSE(main_->notesFocusPending());
    EXPECT_FALSE(main_->focusNotes());
    EXPECT_FALSE(main_->notesFocused());
}

} // namespace
} // namespace tamsel::app
