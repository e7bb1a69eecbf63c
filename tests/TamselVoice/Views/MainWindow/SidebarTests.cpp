// The main window's sidebar offscreen over a real UI state: the search field's keys, the window-wide
// commands, the logo, and the meeting history built as it scrolls and keeping the open page in view.
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "Platform/Text/Calendar.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Design/SymbolButton.h"
#include "TamselVoice/Views/MainWindow/MeetingHistory.h"
#include "TamselVoice/Views/MainWindow/Sidebar.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app::testing {
namespace {

// Drives a real Sidebar in an offscreen window with Qt key and mouse events and with direct
// changes to the shared state_, then checks both that state and the widgets. The fixture wires the
// sidebar's callbacks to counters and lists, so a command is proven by what it left there. State
// changes may reach the widgets only through the event loop, so tests call sidebarSettle() between
// a change and a look at the result; its five turns let work queued by one turn run in the next.
// The plugin check runs in a process of its own, because a library once loaded stays mapped.
void sidebarSettle() {
    for (int turn = 0; turn < 5; ++turn) {
        QApplication::processEvents();
    }
}

class SidebarTest : public AppStateTest {
protected:
    // The order matters: actions_ is filled before the Sidebar receives it, and the window is
    // shown and activated last, since a widget gets keyboard focus only in the active window and
    // isVisible() is false under a hidden one.
    SidebarTest() {
        ensureOffscreenApplication();
        actions_.ask = [this](const std::string& question) { asked_.push_back(question); };
        actions_.newMeeting = [this] { ++newMeetings_; };
        actions_.openSettings = [this] { ++settingsOpened_; };
        window_.resize(220, 700);
        auto* layout = new QVBoxLayout(&window_);
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout hands the sidebar to window_ as its child, so window_ deletes it and sidebar_
        // is only a borrowed pointer.
        sidebar_ = new Sidebar(
            state_, actions_, [this](const WindowSelection& item) { deleted_.push_back(item); },
            [this] { ++shown_; });
        layout->addWidget(sidebar_);
        window_.show();
        window_.activateWindow();
        sidebarSettle();
    }

    // `count` finished meetings today, an hour apart, latest first.
    // A minute apart, the first ten minutes ago; or, within the day's first hours, all on yesterday's
    // afternoon, so that the rows never straddle midnight and the history has one day heading.
    std::vector<MeetingRow> seedRows(int count) {
        std::vector<MeetingRow> rows;
        const platform::Date now = platform::Date::now();
        const platform::Calendar calendar = platform::Calendar::current();
        // Tests whether the whole batch still fits into today. With 60 rows the reach is 600 +
        // 3600 = 4200 seconds, so up to 01:10 the newest row moves to six hours before midnight
        // and the others follow it back from there.
        const platform::Date latest = now.addingSeconds(-600.0 - 60.0 * count) < calendar.startOfDay(now)
                                          ? calendar.startOfDay(now).addingSeconds(-6 * 3600.0)
                                          : now.addingSeconds(-600.0);
        for (int index = 0; index < count; ++index) {
            // Index 0 is the newest row and the last index the oldest. Tests rely on this order
            // when they take rows[0] as the top of the history and rows.back() as its far end.
            const platform::Date start = latest.addingSeconds(-60.0 * index);
            rows.push_back(MeetingRow::make(platform::UUID::random(), "Meeting " + std::to_string(index), "",
                                            start, std::nullopt, std::nullopt, start.addingSeconds(30), {}));
        }
        state_.applyMeetingRows(rows);
        sidebarSettle();
        return rows;
    }

    // Made before the widgets below.
    struct OffscreenApplication {
        // Members are built before the fixture's constructor body runs, so the call there would
        // come too late for window_: a QWidget needs the application object to exist already.
        OffscreenApplication() { ensureOffscreenApplication(); }
    } application_;
    WindowActions actions_;
    std::vector<std::string> asked_;
    std::vector<WindowSelection> deleted_;
    int newMeetings_ = 0;
    int settingsOpened_ = 0;
    int shown_ = 0;
    // Declared after the counters and lists that the callbacks write to. Members are destroyed in
    // reverse order, so the window and its sidebar go first and no callback can outlive its
    // target.
    QWidget window_;
    Sidebar* sidebar_ = nullptr;
};

TEST_F(SidebarTest, TypingWithAMeetingOpenClosesItAndReturnAsksTheText) {
    const Meeting meeting = insertedMeeting();
    state_.applySelection(WindowSelection::meeting(meeting.id));
    QLineEdit* field = sidebar_->searchField();
    EXPECT_EQ(field->objectName(), "sidebar-search");
    field->setFocus();
    QTest::keyClicks(field, "budget");
    // Checked without sidebarSettle(): the typed text must change the selection and the query
    // while the key events are being handled. Only the clear button below is given time to follow.
    EXPECT_EQ(state_.selection.get(), std::nullopt);
    EXPECT_EQ(state_.searchQuery.get(), "budget");
    sidebarSettle();
    EXPECT_TRUE(sidebar_->clearButton()->isVisible());

    QTest::keyClick(field, Qt::Key_Return);
    // The list holds exactly one entry, which also shows that typing the six letters asked nothing
    // by itself.
    EXPECT_EQ(asked_, std::vector<std::string>{"budget"});

    // Escape empties the text and leaves the field; the open page stays.
    state_.applySelection(WindowSelection::meeting(meeting.id));
    // Emptying the field is a change of text too, but it must not close the page the way typed
    // letters do. That is why the meeting is opened again before this key.
    QTest::keyClick(field, Qt::Key_Escape);
    sidebarSettle();
    EXPECT_EQ(state_.searchQuery.get(), "");
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(state_.searchFocused.get());
    EXPECT_EQ(state_.selection.get(), WindowSelection::meeting(meeting.id));
    EXPECT_FALSE(sidebar_->clearButton()->isVisible());
}

TEST_F(SidebarTest, TheWindowCommandsStartAMeetingOpenSettingsAndFocusTheSearch) {
    // The keys go to the window and not to a control in the sidebar, so the commands have to work
    // wherever the focus is.
    QTest::keyClick(&window_, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(&window_, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(newMeetings_, 1);
    EXPECT_EQ(settingsOpened_, 1);

    state_.sidebarVisible.set(false);
    QTest::keyClick(&window_, Qt::Key_F, Qt::ControlModifier);
    // The test's callback only counts and leaves sidebarVisible false. The flag is therefore set
    // to true by hand below, so that setting it to false again is a real change.
    EXPECT_EQ(shown_, 1);
    EXPECT_TRUE(state_.searchFocused.get());

    // Hiding the sidebar takes the focus away.
    state_.sidebarVisible.set(true);
    sidebarSettle();
    state_.sidebarVisible.set(false);
    sidebarSettle();
    EXPECT_FALSE(state_.searchFocused.get());
}

TEST_F(SidebarTest, TabGoesFromTheSearchFieldThroughTheRowsAndOnToWhatFollowsTheSidebar) {
    // Gives the focus chain a stop behind the sidebar; without it there would be nothing to show
    // that Tab leaves the sidebar.
    auto* after = new QLineEdit(&window_);
    window_.layout()->addWidget(after);
    after->show();
    sidebar_->searchField()->setFocus();
    sidebarSettle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), sidebar_->sectionButtons().front());
    // Jumps straight to the sidebar's last stop. The rows in between are not walked, so this test
    // covers the two ends of the chain only.
    sidebar_->aboutButton()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    // Qt's focus chain is a ring, so Tab on the last widget comes round to the first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), sidebar_->searchField());
}

TEST_F(SidebarTest, TheLogoIsOurBirdAndAMissingFileLeavesTheNameAlone) {
    EXPECT_FALSE(Sidebar::logoPixmap(":/bird.png").isNull());
    EXPECT_TRUE(sidebar_->logo()->isVisible());
    EXPECT_TRUE(Sidebar::logoPixmap(":/no-such-bird.png").isNull());
    sidebar_->setLogo(":/no-such-bird.png");
    EXPECT_FALSE(sidebar_->logo()->isVisible());
    EXPECT_EQ(sidebar_->findChild<QLabel*>("sidebar-name")->text(), "Tamsel Voice");
}

// Linux lists every file mapped into the process here. Qt keeps its image format plugins in a
// folder named imageformats, so a path through that folder means one of them has been loaded.
bool imageFormatPluginMapped() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/imageformats/") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// In a fresh process: 0 when the logo is read without loading any image format plugin, and reads as the
// same picture as a reader that guesses the format (and asks every plugin) gives.
int logoReadWithoutThePlugins() {
    ensureOffscreenApplication();
    const QPixmap logo = Sidebar::logoPixmap(":/bird.png");
    if (logo.isNull()) {
        return 1;
    }
    // Must come before the guessing reader below, which loads the plugins itself and would make
    // this check fail each time.
    if (imageFormatPluginMapped()) {
        return 2;
    }
    const QImage guessed = QImageReader(":/bird.png").read();
    // Both pictures pass through QPixmap and back, so they end in the same pixel format and the
    // comparison is about the picture alone.
    return logo.toImage() == QPixmap::fromImage(guessed).toImage() ? 0 : 3;
}

TEST(SidebarLogoTest, TheLogoIsReadAsThePNGItIsWithoutAskingTheImagePlugins) {
    // This style runs the test binary afresh for the child. A plain fork would inherit plugins
    // that earlier tests had already mapped, and the result would depend on the test order.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code carries the verdict: 1 for no logo, 2 for a loaded plugin, 3 for a different
    // picture. _Exit skips static destructors, so the application object is not torn down in the
    // child.
    EXPECT_EXIT(std::_Exit(logoReadWithoutThePlugins()), ::testing::ExitedWithCode(0), "");
}

TEST_F(SidebarTest, TheNameAndTheTypedTextTakeTheWindowsAppearanceWhenItChanges) {
    const auto ink = [this] {
        return std::pair(sidebar_->findChild<QLabel*>("sidebar-name")->palette().color(QPalette::WindowText),
                         sidebar_->searchField()->palette().color(QPalette::Text));
    };
    EXPECT_EQ(ink(),
              std::pair(Palette::t1.resolve(Appearance::light), Palette::t1.resolve(Appearance::light)));
    // Set on the window alone; the label and the field have to pick it up from their ancestor.
    ThemeEnvironment::setAppearance(&window_, Appearance::dark);
    renderedWidget(window_);
    EXPECT_EQ(ink(), std::pair(Palette::t1.resolve(Appearance::dark), Palette::t1.resolve(Appearance::dark)));
}

TEST_F(SidebarTest, TheSectionRowsAreHighlightedOnlyWithoutASearch) {
    state_.applySection(SidebarSection::meetings);
    sidebarSettle();
    const SymbolButton* meetings = sidebar_->sectionButtons()[1];
    EXPECT_TRUE(meetings->look().fill.has_value());
    EXPECT_EQ(meetings->look().font.weight(), QFont::DemiBold);
    state_.applySearchQuery("x");
    sidebarSettle();
    // A search takes away the fill but not the heavier font, because Meetings is still the chosen
    // section underneath.
    EXPECT_FALSE(meetings->look().fill.has_value());
    EXPECT_EQ(meetings->look().font.weight(), QFont::DemiBold);
    QTest::mouseClick(sidebar_->aboutButton(), Qt::LeftButton);
    sidebarSettle();
    EXPECT_EQ(state_.section.get(), SidebarSection::about);
    // The query "x" was in force until the click, so a filled row here means that choosing a
    // section also ends the search's hold on the highlight.
    EXPECT_TRUE(sidebar_->aboutButton()->look().fill.has_value());
}

TEST_F(SidebarTest, TheHistoryShowsOnMeetingsAndATypedSearchHidesIt) {
    seedRows(3);
    EXPECT_EQ(sidebar_->history(), nullptr);
    state_.applySection(SidebarSection::meetings);
    sidebarSettle();
    ASSERT_NE(sidebar_->history(), nullptr);
    QTest::keyClicks(sidebar_->searchField(), "q");
    sidebarSettle();
    // The history is gone and not merely hidden, so a pointer from history() must not be kept
    // across a search.
    EXPECT_EQ(sidebar_->history(), nullptr);
}

TEST_F(SidebarTest, HistoryRowsAreBuiltAsTheyComeIntoViewAndTheOpenPageIsKeptInView) {
    const std::vector<MeetingRow> rows = seedRows(60);
    state_.applySection(SidebarSection::meetings);
    sidebarSettle();
    MeetingHistory* history = sidebar_->history();
    ASSERT_NE(history, nullptr);
    // 60 meetings and one day heading. The sum holds only because seedRows() keeps all rows on a
    // single day.
    EXPECT_EQ(history->entries().size(), 61U);
    EXPECT_LT(history->builtCount(), history->entries().size());

    // Opening the last meeting's page builds its row and scrolls it into view.
    const WindowSelection last = WindowSelection::meeting(rows.back().id);
    state_.applySelection(last);
    sidebarSettle();
    QWidget* row = history->rowFor(last);
    ASSERT_NE(row, nullptr);
    QScrollArea* scroll = history->scrollArea();
    // The row's top left corner in viewport coordinates. A top of at least 0 and a bottom within
    // the viewport's height mean that the row is visible in full, not just touched by the
    // scrolling.
    const QPoint inViewport = row->mapTo(scroll->viewport(), QPoint(0, 0));
    EXPECT_GE(inViewport.y(), 0);
    EXPECT_LE(inViewport.y() + row->height(), scroll->viewport()->height());
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(static_cast<HistoryRow*>(row)->row().selected);

    state_.applySelection(std::nullopt);
    sidebarSettle();
    // With no page open there is no row to keep in view, and the history returns to its top.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}

TEST_F(SidebarTest, TheRecordingRowIsLiveWithBarsAndCannotBeDeleted) {
    const std::vector<MeetingRow> rows = seedRows(2);
    const MeetingRow& live = rows[0];
    // The active meeting takes the id of the newest seeded row, so the recording is looked up
    // under the same selection as that row.
    state_.applyActiveMeeting(ActiveMeeting{live.id, live.title, live.startedAt, Meeting::State::recording});
    state_.applySection(SidebarSection::meetings);
    sidebarSettle();
    MeetingHistory* history = sidebar_->history();
    ASSERT_NE(history, nullptr);
    auto* row = static_cast<HistoryRow*>(history->rowFor(WindowSelection::meeting(live.id)));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->row().live);
    EXPECT_EQ(row->row().deleteEnabled, false);
    EXPECT_NE(row->findChild<QWidget*>("history-live-bars"), nullptr);
    // Samples the row's left edge at half its height, where a live row must show orange (255, 159,
    // 10).
    const QImage picture = renderedWidget(*row);
    EXPECT_TRUE(colorsNear(picture.pixelColor(3, row->height() / 2), QColor(0xFF, 0x9F, 0x0A)));

    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(state_.selection.get(), WindowSelection::meeting(live.id));
}

} // namespace
} // namespace tamsel::app::testing
