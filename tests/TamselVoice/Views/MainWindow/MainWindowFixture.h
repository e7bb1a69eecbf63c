#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Testing/ManualWallClock.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"
#include "TamselVoice/Views/MainWindow/MainWindow.h"
#include "TamselVoice/Views/Settings/SettingsWindow.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

class QLineEdit;

namespace tamsel::app::testing {

// A main window over a test state in an offscreen application: its deferred work runs when the test
// pumps, its loops sleep on the manual clock, and every window action it calls is recorded by name.
class MainWindowTest : public AppStateTest {
protected:
    MainWindowTest();
    ~MainWindowTest() override;

    // Shows the window and waits until it is the active one.
    void showActive();
    // Runs posted Qt events and main-queue jobs until neither has any left.
    void pump();
    QLineEdit* searchField() const;
    MainWindowServices services();

    std::vector<std::string> calls_;
    WindowActions actions_;
    platform::ManualWallClock wall_{platform::Date::fromMillisecondsSince1970(1'797'501'600'000)};
    SettingsWindow settings_{state_, nullptr, nullptr, defaults_};
    std::unique_ptr<MainWindow> main_;
};

} // namespace tamsel::app::testing
