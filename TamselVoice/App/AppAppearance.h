#pragma once

#include <functional>
#include <memory>

#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Views/Settings/SettingsWindow.h"

namespace platform {
class PortalAppearance;
}

namespace tamsel::app {

// The look of the app's windows: "light" and "dark" settings fix it; "system" follows the desktop's
// preference (the settings portal's colour scheme, light without a portal) as it changes. Increased
// contrast always follows the desktop's contrast preference. Main thread only.
class AppAppearance {
public:
    AppAppearance(SettingsWindow::Appearance setting, std::shared_ptr<platform::PortalAppearance> portal);
    AppAppearance(const AppAppearance&) = delete;
    AppAppearance& operator=(const AppAppearance&) = delete;

    static Appearance resolve(SettingsWindow::Appearance setting, bool systemPrefersDark);

    Appearance current() const { return current_; }
    // A new choice from the settings: "system" follows the desktop's preference from now on.
    void setSetting(SettingsWindow::Appearance setting);

    // Called with every change of current() from now on.
    void onChange(std::function<void(Appearance)> listener) { listener_ = std::move(listener); }
    // Puts `appearance` on the application's palette and on every top-level window.
    static void apply(Appearance appearance);

    // The desktop asks for higher contrast; put on the app's windows as it changes.
    bool increasedContrast() const { return increasedContrast_; }

private:
    void change(Appearance next);
    void changeContrast(bool increased);

    SettingsWindow::Appearance setting_;
    std::shared_ptr<platform::PortalAppearance> portal_;
    Appearance current_;
    bool increasedContrast_ = false;
    std::function<void(Appearance)> listener_;
};

} // namespace tamsel::app
