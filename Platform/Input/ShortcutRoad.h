#pragma once

#include <string_view>

namespace platform {

// How a dictation is started from the keyboard on this desktop.
enum class ShortcutRoad {
    // The app watches the keyboard itself (X11).
    keyTap,
    // The desktop binds the app's shortcuts through its shortcut portal (GlobalShortcuts).
    portal,
    // The desktop gives apps no shortcut: its own keyboard settings run `tamsel dictation`.
    command,
};

// The desktops whose own keyboard settings the app can explain.
enum class DesktopFamily { gnome, kde, sway, other };

// The first desktop of XDG_CURRENT_DESKTOP (a list separated by colons) that is one of the families.
DesktopFamily desktopFamily(std::string_view currentDesktops);
// The process's, from its environment.
DesktopFamily currentDesktopFamily();

} // namespace platform
