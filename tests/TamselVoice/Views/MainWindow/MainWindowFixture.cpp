/*
 * Builds a main window on the test's own queue, clocks and defaults, so that nothing it defers
 * runs unseen. Actions append a line to calls_, in the order they are called, except openSettings,
 * which really shows the settings. A test calls showActive, acts, then pumps before it checks what
 * was deferred. services() can be called again to build a second window on the same state.
 */
#include "tests/TamselVoice/Views/MainWindow/MainWindowFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "TamselVoice/Views/MainWindow/DaylightWindow.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app::testing {

MainWindowTest::MainWindowTest() {
    ensureOffscreenApplication();
    actions_.deleteDictation = [this](const platform::UUID& id) {
        calls_.push_back("deleteDictation " + id.uuidString());
    };
    actions_.deleteMeeting = [this](const platform::UUID& id) {
        calls_.push_back("deleteMeeting " + id.uuidString());
    };
    actions_.setCalendarIncluded = [this](const std::string& id, bool included) {
        calls_.push_back("setCalendarIncluded " + id + (included ? " on" : " off"));
    };
    actions_.openSettings = [this] { settings_.show(SettingsWindow::Tab::general); };
    actions_.newMeeting = [this] { calls_.push_back("newMeeting"); };
    actions_.lastUpdateCheck = [] { return std::optional<platform::Date>(); };
    main_ = std::make_unique<MainWindow>(state_, settings_, actions_, services());
}

MainWindowTest::~MainWindowTest() {
    // The window goes while the queue and state it points to still live, and the pump then runs
    // what its end left behind.
    main_.reset();
    pump();
}

MainWindowServices MainWindowTest::services() {
    MainWindowServices services;
    services.queue = &queue_;
    services.clock = clock_;
    services.now = wall_.reader();
    services.defaults = &defaults_;
    return services;
}

void MainWindowTest::showActive() {
    main_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_->window()));
    pump();
}

void MainWindowTest::pump() {
    // Events can queue jobs and jobs can post events, so it returns only after two empty queue
    // runs in a row. Ten rounds bound work that keeps renewing itself.
    for (int round = 0; round < 10; ++round) {
        QApplication::processEvents();
        if (queue_.runUntilIdle() == 0) {
            QApplication::processEvents();
            if (queue_.runUntilIdle() == 0) {
                return;
            }
        }
    }
}

QLineEdit* MainWindowTest::searchField() const {
    return main_->window()->findChild<QLineEdit*>("sidebar-search");
}

} // namespace tamsel::app::testing
