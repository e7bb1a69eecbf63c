// The menu bar on a window of its own: which items it enables around the settings card, and which
// shortcuts reach them.
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "TamselVoice/App/AppDelegate.h"
#include "TamselVoice/App/MainMenu.h"
#include "TamselVoice/Views/Settings/SettingsWindow.h"
#include "tests/Support/ProcessEventsUntil.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app::testing {
namespace {

class MainMenuTest : public AppStateTest {
protected:
    // The application has to exist before the first widget is made, and the settings window before
    // the menu that is built on it.
    MainMenuTest() {
        ensureOffscreenApplication();
        window_ = std::make_unique<QMainWindow>();
        delegate_.settings = std::make_unique<SettingsWindow>(state_, nullptr, nullptr, defaults_);
        window_->setMenuBar(buildMainMenu(*delegate_.settings, delegate_));
        window_->resize(400, 300);
        window_->show();
        // Activation arrives later through the event loop, which is why the tests begin by waiting
        // for it.
        window_->activateWindow();
    }

    // Finds an action by the exact texts of its menu and itself, looking only at the menu's top
    // level. Null when either is not found, so callers assert on it first.
    QAction* item(const QString& menuTitle, const QString& title) const {
        for (QAction* menu : window_->menuBar()->actions()) {
            if (menu->text() != menuTitle || menu->menu() == nullptr) {
                continue;
            }
            for (QAction* action : menu->menu()->actions()) {
                if (action->text() == title) {
                    return action;
                }
            }
        }
        return nullptr;
    }
    QMenu* menu(const QString& title) const {
        for (QAction* menu : window_->menuBar()->actions()) {
            if (menu->text() == title) {
                return menu->menu();
            }
        }
        return nullptr;
    }
    // Opens the File menu and closes it again; the window is active again after, as the desktop makes it.
    void openAndCloseFileMenu() {
        // popup returns at once, where exec would block until the menu closed, so hide can follow
        // directly.
        menu("File")->popup(window_->mapToGlobal(QPoint(0, 0)));
        menu("File")->hide();
        window_->activateWindow();
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // runs on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    void setSettingsPresented(bool presented) { delegate_.settings->isPresented.set(presented); }

    // Declared before the window so that it is destroyed after it: the menu bar was built with
    // references to the delegate and its settings.
    AppDelegate delegate_{state_, queue_, executor_, defaults_};
    std::unique_ptr<QMainWindow> window_;
};

TEST_F(MainMenuTest, SettingsCardTurnsAboutAndNewMeetingOffAndBackOnWithoutAMenuOpening) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QAction* about = item("Tamsel Voice", "About Tamsel Voice");
    QAction* newMeeting = item("File", "New Meeting");
    QAction* agents = item("Help", "Use with AI Apps…");
    ASSERT_NE(about, nullptr);
    ASSERT_NE(newMeeting, nullptr);
    ASSERT_NE(agents, nullptr);
    EXPECT_TRUE(about->isEnabled());
    EXPECT_TRUE(newMeeting->isEnabled());

    setSettingsPresented(true);
    // The wait watches New Meeting alone. About is then checked without another wait, so both
    // items must change in the same update, while the Help item stays enabled throughout.
    EXPECT_TRUE(tamsel::testing::processEventsUntil([&] { return !newMeeting->isEnabled(); }));
    EXPECT_FALSE(about->isEnabled());
    EXPECT_TRUE(agents->isEnabled());

    // The File menu opened while the card shows, as a user looking for the item would.
    openAndCloseFileMenu();

    setSettingsPresented(false);
    // Reached after the File menu was opened and closed with the card showing, so the items must
    // come back without the menu being opened again.
    EXPECT_TRUE(tamsel::testing::processEventsUntil([&] { return newMeeting->isEnabled(); }));
    EXPECT_TRUE(about->isEnabled());
}

TEST_F(MainMenuTest, CtrlNReachesNewMeetingOnlyWhileTheSettingsCardIsAway) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QAction* newMeeting = item("File", "New Meeting");
    ASSERT_NE(newMeeting, nullptr);
    QSignalSpy triggered(newMeeting, &QAction::triggered);

    setSettingsPresented(true);
    ASSERT_TRUE(tamsel::testing::processEventsUntil([&] { return !newMeeting->isEnabled(); }));
    // Opening the menu must not bring the shortcut back to life while the card shows; the key
    // press that follows checks this.
    openAndCloseFileMenu();
    // The key goes to the window, not the menu, so it can reach the action only through its
    // shortcut, which Qt ignores while the action is disabled.
    QTest::keyClick(window_.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), 0);

    setSettingsPresented(false);
    ASSERT_TRUE(tamsel::testing::processEventsUntil([&] { return newMeeting->isEnabled(); }));
    QTest::keyClick(window_.get(), Qt::Key_N, Qt::ControlModifier);
    // The spy has counted since before the card was shown, so exactly 1 also confirms that the
    // earlier key press was not delivered late.
    EXPECT_EQ(triggered.count(), 1);
}

} // namespace
} // namespace tamsel::app::testing
