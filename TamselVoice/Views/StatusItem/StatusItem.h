#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace tamsel::app {

class AppState;

// The app's tray item (a StatusNotifierItem where the desktop has a tray): its menu opens the main
// window or quits. The rest of its menu comes with the menu-bar pages. Main thread only.
class StatusItem {
public:
    StatusItem(AppState& state, std::function<void()> openWindow, std::function<void()> toggleMeeting,
               std::function<void()> openSettings, std::function<void()> checkForUpdates,
               std::function<void()> verifyHotkey, std::function<void(std::int64_t chars)> announceCopied);
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    QSystemTrayIcon* trayIcon() const { return icon_.get(); }
    QMenu* menu() const { return menu_.get(); }

private:
    AppState& state_;
    std::function<void()> openWindow_;
    std::function<void()> toggleMeeting_;
    std::function<void()> openSettings_;
    std::function<void()> checkForUpdates_;
    std::function<void()> verifyHotkey_;
    std::function<void(std::int64_t)> announceCopied_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

} // namespace tamsel::app
