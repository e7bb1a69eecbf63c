/*
 * Decides between the light and the dark look and tells one listener when it changes. The setting
 * and the desktop's colour preference go through resolve and change, while the contrast preference
 * goes straight to ThemeEnvironment. Putting a look on Qt's palette and windows is the separate
 * static apply, which is left to the caller.
 */
#include "TamselVoice/App/AppAppearance.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <utility>

#include "Platform/Desktop/Portal/PortalAppearance.h"
#include "TamselVoice/Theme/Palette.h"

namespace tamsel::app {

// The first look is not announced, as no listener can be set yet; read it from current(). Its
// initializer uses portal_, not the moved-from parameter, which works because portal_ is declared
// before current_.
AppAppearance::AppAppearance(SettingsWindow::Appearance setting,
                             std::shared_ptr<platform::PortalAppearance> portal)
    : setting_(setting), portal_(std::move(portal)),
      current_(resolve(setting,
                       setting == SettingsWindow::Appearance::system && portal_ && portal_->prefersDark())) {
    if (!portal_) {
        ThemeEnvironment::setAppIncreasedContrast(false);
        return;
    }
    // Watched whatever the choice, so a later switch to "system" follows the desktop too.
    portal_->watch([this](bool prefersDark) {
        // Reads the setting as it is when the desktop changes, not as it was when the watch began.
        if (setting_ == SettingsWindow::Appearance::system) {
            change(resolve(setting_, prefersDark));
        }
    });
    increasedContrast_ = portal_->prefersHigherContrast();
    ThemeEnvironment::setAppIncreasedContrast(increasedContrast_);
    portal_->watchContrast([this](bool increased) { changeContrast(increased); });
}

void AppAppearance::changeContrast(bool increased) {
    increasedContrast_ = increased;
    ThemeEnvironment::setAppIncreasedContrast(increased);
}

void AppAppearance::setSetting(SettingsWindow::Appearance setting) {
    setting_ = setting;
    // The portal is asked again because the watcher ignores changes while the setting is light or
    // dark, so current_ may lag behind the desktop.
    change(
        resolve(setting, setting == SettingsWindow::Appearance::system && portal_ && portal_->prefersDark()));
}

void AppAppearance::change(Appearance next) {
    // Going from "system" on a dark desktop to "dark" changes nothing and is not announced.
    if (next == current_) {
        return;
    }
    // Stored before the call, so a listener that asks current() gets the new look.
    current_ = next;
    if (listener_) {
        listener_(current_);
    }
}

Appearance AppAppearance::resolve(SettingsWindow::Appearance setting, bool systemPrefersDark) {
    switch (setting.value()) {
    case SettingsWindow::Appearance::light:
        return Appearance::light;
    case SettingsWindow::Appearance::dark:
        return Appearance::dark;
    case SettingsWindow::Appearance::system:
        break;
    }
    return systemPrefersDark ? Appearance::dark : Appearance::light;
}

void AppAppearance::apply(Appearance appearance) {
    QPalette palette;
    palette.setColor(QPalette::Window, Palette::page.resolve(appearance));
    palette.setColor(QPalette::Base, Palette::page.resolve(appearance));
    palette.setColor(QPalette::WindowText, Palette::t1.resolve(appearance));
    palette.setColor(QPalette::Text, Palette::t1.resolve(appearance));
    palette.setColor(QPalette::ButtonText, Palette::t1.resolve(appearance));
    palette.setColor(QPalette::Button, Palette::side.resolve(appearance));
    palette.setColor(QPalette::PlaceholderText, Palette::t3.resolve(appearance));
    palette.setColor(QPalette::Highlight, Palette::orange.resolve(appearance));
    palette.setColor(QPalette::HighlightedText, Palette::ink.resolve(appearance));
    // What cannot be used now (a disabled menu item, a disabled button's title) is drawn in the tertiary ink.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        // Must follow the calls above: setColor without a group sets the role in all groups, the
        // disabled one included.
        palette.setColor(QPalette::Disabled, role, Palette::t3.resolve(appearance));
    }
    QApplication::setPalette(palette);
    // Reaches the top-level windows that exist at this moment.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        ThemeEnvironment::setAppearance(window, appearance);
    }
}

} // namespace tamsel::app
