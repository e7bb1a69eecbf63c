#pragma once

#include <memory>
#include <optional>

#include <QRect>

#include "Platform/Foundation/UserDefaults.h"
#include "TamselVoice/Views/Main/WindowActions.h"

class QMainWindow;
class QMenuBar;

namespace tamsel::app {

class AppState;
class SettingsWindow;

// The main window: 1440 × 900 at first, never under 1100 × 700, its frame kept in the user defaults
// under "daylight-window" as [x, y, width, height]. Closing hides it; it lives as long as the app. Until
// its pages are built it shows the page colour of the app's appearance. Main thread only.
class MainWindow {
public:
    static constexpr int defaultWidth = 1440;
    static constexpr int defaultHeight = 900;
    static constexpr int minimumWidth = 1100;
    static constexpr int minimumHeight = 700;
    static constexpr std::string_view frameKey = "daylight-window";

    MainWindow(AppState& state, SettingsWindow& settings, WindowActions actions,
               platform::UserDefaults& defaults = platform::UserDefaults::standard());
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    QMainWindow* window() const { return window_.get(); }
    const WindowActions& actions() const { return actions_; }
    bool isVisible() const;

    // Brings the window to the front as the active one and marks it visible in the UI state.
    void show();
    // Puts the keyboard focus into the meeting page's notes editor a moment later.
    void focusNotesSoon();
    // The app's menu bar; the window owns it from then on.
    void setMenuBar(QMenuBar* menuBar);

    // The saved frame, when one is stored and well formed.
    static std::optional<QRect> savedFrame(const platform::UserDefaults& defaults);

private:
    class Frame;

    void saveFrame();

    AppState& state_;
    SettingsWindow& settings_;
    WindowActions actions_;
    platform::UserDefaults& defaults_;
    std::unique_ptr<QMainWindow> window_;
};

} // namespace tamsel::app
