#pragma once

class QMenuBar;

namespace tamsel::app {

class AppDelegate;
class SettingsWindow;

// The app's menu bar, on the main window: "Tamsel Voice", "File", "Edit", "Window" and "Help", with
// Ctrl where the Mac has Command. The edit items act on the focused text field; "About Tamsel Voice" and
// "New Meeting" are off while the settings panel shows. Main thread only.
QMenuBar* buildMainMenu(SettingsWindow& settings, AppDelegate& delegate);

} // namespace tamsel::app
