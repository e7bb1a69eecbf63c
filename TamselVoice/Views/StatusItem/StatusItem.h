#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "TamselVoice/State/StatusItem/RePaste.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace tamsel::app {

class AppState;

// The app's tray item and its menu: start or stop a meeting, paste one of the five latest dictations
// again into the application that was in front, open the main window, report a problem, settings and
// quit. Qt shows it as a StatusNotifierItem (its menu over com.canonical.dbusmenu) where the desktop
// hosts those, else in an XEmbed tray. The icon is the bird glyph, with the recording mark drawn on its
// breast while a meeting records. Every command but the re-paste and the report is an action handed in.
// Main thread only.
class StatusItem {
public:
    // `checkForUpdates` may be empty: its item then stays disabled.
    StatusItem(AppState& state, std::function<void()> openWindow, std::function<void()> toggleMeeting,
               std::function<void()> openSettings, std::function<void()> checkForUpdates,
               std::function<void()> verifyHotkey, std::function<void(std::int64_t chars)> announceCopied,
               RePaste::Environment rePaste = RePaste::Environment::installed());
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    QSystemTrayIcon* trayIcon() const { return icon_.get(); }
    QMenu* menu() const { return menu_.get(); }
    QMenu* recentsMenu() const { return recentsMenu_.get(); }
    bool isRecording() const { return isRecording_; }

private:
    // The main menu is about to show: remember the application in front, re-check the shortcut and
    // title the meeting item.
    void menuWillOpen();
    // The submenu is about to show: list the recent dictations as they are now.
    void rebuildRecents();
    // Shows or hides the recording mark, following the state.
    void observe();
    void refresh();

    AppState& state_;
    std::function<void()> openWindow_;
    std::function<void()> toggleMeeting_;
    std::function<void()> openSettings_;
    std::function<void()> checkForUpdates_;
    std::function<void()> verifyHotkey_;
    RePaste rePaste_;
    std::unique_ptr<QMenu> recentsMenu_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QAction* meetingItem_ = nullptr;
    bool isRecording_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tamsel::app
