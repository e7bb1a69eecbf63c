/*
 * Sorts the session's desktop list into one of the families, reading it from left to right until a
 * name matches exactly, case included. For "ubuntu:GNOME" the first pass finds no match and drops
 * "ubuntu:", the second returns gnome.
 */
#include "Platform/Input/ShortcutRoad.h"

#include <string>

#include "Platform/Foundation/Environment.h"

namespace platform {

DesktopFamily desktopFamily(std::string_view currentDesktops) {
    while (!currentDesktops.empty()) {
        const std::size_t colon = currentDesktops.find(':');
        const std::string_view desktop = currentDesktops.substr(0, colon);
        // GNOME's derivatives list it after their own name ("ubuntu:GNOME"), KDE's Plasma goes by "KDE".
        if (desktop == "GNOME" || desktop == "GNOME-Classic" || desktop == "GNOME-Flashback") {
            return DesktopFamily::gnome;
        }
        if (desktop == "KDE") {
            return DesktopFamily::kde;
        }
        if (desktop == "sway") {
            return DesktopFamily::sway;
        }
        // The last name has no colon, and npos + 1 would wrap to 0 and keep the whole list, so the
        // loop is ended with an empty view instead.
        currentDesktops =
            colon == std::string_view::npos ? std::string_view() : currentDesktops.substr(colon + 1);
    }
    return DesktopFamily::other;
}

DesktopFamily currentDesktopFamily() {
    // An unset variable counts as an empty list, which gives DesktopFamily::other.
    return desktopFamily(Environment::get("XDG_CURRENT_DESKTOP").value_or(std::string()));
}

} // namespace platform
