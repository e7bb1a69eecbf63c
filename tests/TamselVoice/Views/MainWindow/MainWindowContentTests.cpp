// The main window's content: the delete confirmation, the sidebar button, the page column's pages, the
// calendar checklist and the about page.
#include "TamselVoice/State/MainWindow/AboutFacts.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/MainWindow/AboutPage.h"
#include "TamselVoice/Views/MainWindow/DaylightWindow.h"
#include "TamselVoice/Views/MainWindow/MainWindowContent.h"
#include "TamselVoice/Views/MainWindow/PageColumn.h"
#include "TamselVoice/Views/Pages/CalendarChecklist.h"
#include "tests/Support/ProcessEventsUntil.h"
#include "tests/TamselVoice/Views/MainWindow/MainWindowFixture.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

// Each test starts with the window shown and active, because the constructor runs showActive. The
// shortcut test needs that, as Qt matches a window's shortcuts only while it is active.
class MainWindowContentTest : public testing::MainWindowTest {
protected:
    MainWindowContentTest() { showActive(); }

    MainWindowContent& content() const { return *main_->background(); }
    // Clicks the alert's button of that title.
    void answerAlert(const QString& title) {
        // A missing alert ends only this helper, as ASSERT returns from the function it stands in;
        // the test itself goes on.
        QMessageBox* alert = content().deleteAlert();
        ASSERT_NE(alert, nullptr);
        // buttons() returns its list by value, so a click that closes the alert can't change what
        // the loop walks. A title that no button bears clicks nothing.
        for (QAbstractButton* button : alert->buttons()) {
            if (button->text() == title) {
                button->click();
            }
        }
        pump();
    }
    QString pageName() const { return content().pageColumn()->page()->objectName(); }
};

// One id serves both kinds, so only the action's name tells the calls apart. calls_ is never
// cleared: it is empty after Cancel, so comparing the whole list after Delete proves one call in
// total and none for the cancelled meeting.
TEST_F(MainWindowContentTest, DeleteCallsOneDeleteWithThePendingItemAndCancelNone) {
    const platform::UUID id = platform::UUID::random();
    content().confirmDelete(WindowSelection::meeting(id));
    pump();
    QMessageBox* alert = content().deleteAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Delete this meeting?");
    EXPECT_EQ(alert->informativeText(), "The recording and transcript are removed from this computer.");
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    answerAlert("Cancel");
    EXPECT_TRUE(calls_.empty());
    EXPECT_FALSE(content().pendingDelete().has_value());

    content().confirmDelete(WindowSelection::dictation(id));
    pump();
    EXPECT_EQ(content().deleteAlert()->informativeText(), "Its words are removed from this computer.");
    answerAlert("Delete");
    EXPECT_EQ(calls_, (std::vector<std::string>{"deleteDictation " + id.uuidString()}));
    EXPECT_FALSE(content().pendingDelete().has_value());
}

// The first request is pumped before the second comes, so the two are not merely queued together.
// The ids differ, so the single recorded call also shows which request was answered.
TEST_F(MainWindowContentTest, ANewRequestReplacesTheOneWaiting) {
    const platform::UUID dictation = platform::UUID::random();
    const platform::UUID meeting = platform::UUID::random();
    content().confirmDelete(WindowSelection::dictation(dictation));
    pump();
    content().confirmDelete(WindowSelection::meeting(meeting));
    pump();
    EXPECT_EQ(content().pendingDelete(), WindowSelection::meeting(meeting));
    EXPECT_EQ(content().deleteAlert()->text(), "Delete this meeting?");
    answerAlert("Delete");
    EXPECT_EQ(calls_, (std::vector<std::string>{"deleteMeeting " + meeting.uuidString()}));
    EXPECT_FALSE(main_->hasSheet());
}

// Both requests go out before the one pump, so a null alert afterwards answers for both. The
// meeting is refused because its id is that of activeMeeting, which must be set before the
// request.
TEST_F(MainWindowContentTest, TheRecordedMeetingAndCalendarEventsGetNoAlert) {
    const platform::UUID recorded = platform::UUID::random();
    state_.activeMeeting.set(ActiveMeeting{recorded, "Live", platform::Date(), Meeting::State::recording});
    content().confirmDelete(WindowSelection::meeting(recorded));
    content().confirmDelete(WindowSelection::event("evt-1"));
    pump();
    EXPECT_EQ(content().deleteAlert(), nullptr);
    EXPECT_FALSE(main_->hasSheet());
}

TEST_F(MainWindowContentTest, TheSidebarButtonHidesAndShowsTheSidebar) {
    QAction* toggle = content().sidebarToggle();
    EXPECT_EQ(toggle->toolTip(), "Hide Sidebar");
    EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S));
    EXPECT_EQ(ThemeEnvironment::daylightInset(content().pageColumn()), 68);

    QTest::keyClick(main_->window(), Qt::Key_S, Qt::ControlModifier | Qt::MetaModifier);
    pump();
    EXPECT_FALSE(state_.sidebarVisible.get());
    EXPECT_EQ(toggle->toolTip(), "Show Sidebar");
    // The inset goes from 68 to 120 as the sidebar hides and has changed after one pump, whereas
    // the column's x gets to 0 only when the slide ends and has to be waited for.
    EXPECT_EQ(ThemeEnvironment::daylightInset(content().pageColumn()), 120);
    // It slides out over a quarter second, then the column has the whole width.
    EXPECT_TRUE(tamsel::testing::processEventsUntil([&] { return content().pageColumn()->x() == 0; }))
        << content().pageColumn()->x();

    toggle->trigger();
    pump();
    EXPECT_TRUE(state_.sidebarVisible.get());
    EXPECT_EQ(toggle->toolTip(), "Hide Sidebar");
    EXPECT_TRUE(tamsel::testing::processEventsUntil([&] { return content().pageColumn()->x() == 220; }))
        << content().pageColumn()->x();

    settings_.show(SettingsWindow::Tab::general);
    pump();
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_FALSE(content().pageColumn()->isEnabled());
}

TEST_F(MainWindowContentTest, TheColumnShowsTheRoutedPage) {
    EXPECT_EQ(pageName(), "home-page");
    state_.applySection(SidebarSection::vocabulary);
    pump();
    EXPECT_EQ(pageName(), "vocabulary-page");
    // Typing a blank into the search field shows the results.
    QTest::keyClick(searchField(), Qt::Key_Space);
    pump();
    // The query is kept untrimmed: a lone space counts as a search, and it takes the empty string
    // to give the section's page back.
    EXPECT_EQ(state_.searchQuery.get(), " ");
    EXPECT_EQ(pageName(), "search-page");
    QTest::keyClick(searchField(), Qt::Key_Escape);
    pump();
    // Escape empties the query without touching the section, so vocabulary returns: the search
    // page covers the routed section and does not replace it.
    EXPECT_EQ(state_.searchQuery.get(), "");
    EXPECT_EQ(pageName(), "vocabulary-page");

    // Nothing here adds an event with this id, yet the selection alone routes the column from
    // vocabulary to the meetings page.
    state_.selection.set(WindowSelection::event("gone"));
    pump();
    EXPECT_EQ(pageName(), "meetings-page");
}

TEST_F(MainWindowContentTest, TheAboutPageOffersNoUpdateCheckWithoutAnUpdater) {
    state_.applySection(SidebarSection::about);
    pump();
    auto* about = dynamic_cast<AboutPage*>(content().pageColumn()->page());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->checkForUpdatesButton(), nullptr);
    EXPECT_EQ(about->lastCheckedLabel(), nullptr);
    EXPECT_NE(about->reportButton(), nullptr);
    // A build tree installs no licence texts.
    EXPECT_EQ(about->licensesButton(), nullptr);
    // The models' credits, as plain text below the program's.
    const auto labels = about->findChildren<QLabel*>();
    EXPECT_TRUE(std::ranges::any_of(labels, [](const QLabel* label) {
        return label->text() == QString::fromStdString(AboutFacts::modelCredits()) &&
               label->textFormat() == Qt::PlainText;
    }));
    // The full-precision setting's note shows once the int8 model it fell back to is ready.
    EXPECT_FALSE(about->speechRecognitionNoteLabel()->isVisibleTo(about));
    state_.speech.set(SpeechReadiness::Ready{"HTTP 404"});
    pump();
    EXPECT_TRUE(about->speechRecognitionNoteLabel()->isVisibleTo(about));
    EXPECT_EQ(about->speechRecognitionNoteLabel()->text(),
              "Full precision unavailable: HTTP 404; using the int8 model.");

    int checks = 0;
    const platform::Date now = platform::Date::now();
    // Built by hand with both callbacks, this page has the button that the routed one lacks. The
    // counter is captured by reference, so it is declared first and outlives the page.
    AboutPage withUpdater(
        state_, [&] { ++checks; }, [] { return std::optional<platform::Date>(); });
    ASSERT_NE(withUpdater.checkForUpdatesButton(), nullptr);
    withUpdater.checkForUpdatesButton()->click();
    EXPECT_EQ(checks, 1);
    // The page is never shown, so isVisible would be false whatever the label's own state.
    // isVisibleTo asks whether the label would show along with the page; with no earlier check it
    // stays hidden.
    EXPECT_FALSE(withUpdater.lastCheckedLabel()->isVisibleTo(&withUpdater));
    AboutPage checked(
        state_, [] {}, [now] { return std::optional<platform::Date>(now.addingSeconds(-7200)); });
    // The label words the gap in hours: 7200 / 3600 = 2.
    EXPECT_EQ(checked.lastCheckedLabel()->text(), "Last checked 2 hours ago");
}

TEST_F(MainWindowContentTest, TheAboutPagesTextFollowsTheAppearance) {
    state_.applySection(SidebarSection::about);
    pump();
    auto* about = dynamic_cast<AboutPage*>(content().pageColumn()->page());
    ASSERT_NE(about, nullptr);
    // "On this computer", the first group's title, is drawn in t1.
    QLabel* title = nullptr;
    for (QLabel* label : about->findChildren<QLabel*>()) {
        if (label->text() == "On this computer") {
            title = label;
        }
    }
    ASSERT_NE(title, nullptr);
    for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
        ThemeEnvironment::setAppearance(main_->window(), appearance);
        // grab paints the label at once, with no turn of the event loop, so the palette is read
        // after a paint in the new appearance.
        title->grab();
        EXPECT_EQ(title->palette().color(QPalette::WindowText), Palette::t1.resolve(appearance));
    }
}

TEST_F(MainWindowContentTest, TheCalendarChecklistGroupsByAccountAndAsksTheFeed) {
    // Work comes first in the input but Home first in the list, so accounts are not kept in
    // arrival order. Within Work, Team (c3) stays ahead of Me (c2): calendars keep the order they
    // came in, sorted neither by title nor by id.
    state_.calendarInfos.set({CalendarInfo{"c3", "Team", "Work", 0xFF0000, true},
                              CalendarInfo{"c1", "Family", "Home", 0x00FF00, false},
                              CalendarInfo{"c2", "Me", "Work", 0x0000FF, true}});
    CalendarChecklist checklist(state_, actions_);
    std::vector<std::string> texts;
    for (QWidget* item : checklist.listItems()) {
        if (auto* label = qobject_cast<QLabel*>(item)) {
            texts.push_back("account " + label->text().toStdString());
        } else if (auto* box = qobject_cast<QCheckBox*>(item)) {
            texts.push_back(box->text().toStdString() + (box->isChecked() ? " on" : " off"));
        }
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"account Home", "Family off", "account Work", "Team on", "Me on"}));

    auto* family = qobject_cast<QCheckBox*>(checklist.listItems()[1]);
    family->click();
    EXPECT_EQ(calls_, (std::vector<std::string>{"setCalendarIncluded c1 on"}));
    // The mark waits for the feed's new snapshot.
    EXPECT_FALSE(family->isChecked());
    state_.calendarInfos.set({CalendarInfo{"c1", "Family", "Home", 0x00FF00, true}});
    pump();
    // The snapshot replaces the list instead of adding to it, which leaves one account label and
    // one box. The box is looked up again, as the pointer taken earlier need not be the one now
    // listed.
    ASSERT_EQ(checklist.listItems().size(), 2U);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(checklist.listItems()[1])->isChecked());
}

TEST_F(MainWindowContentTest, TheChecklistPopupClosesTheStatesFlag) {
    QWidget* popup = CalendarChecklist::showPopup(state_, actions_, content().sidebarButton());
    // showPopup raises the flag itself, before any pump; closing the popup lowers it by the time
    // the pump has run.
    EXPECT_TRUE(state_.calendarChecklistOpen.get());
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::Popup));
    popup->close();
    pump();
    EXPECT_FALSE(state_.calendarChecklistOpen.get());
}

} // namespace
} // namespace tamsel::app
