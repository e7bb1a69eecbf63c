#pragma once

#include <optional>
#include <string_view>

#include "Platform/Foundation/UserDefaults.h"

namespace platform {

// Which kind of desktop session the process runs in, and so which back ends reach the keyboard and the
// clipboard: X11's own protocol, or the desktop portals of a Wayland session.
enum class DesktopSession { x11, wayland };

// The setting that forces one kind ("x11" or "wayland"); any other value counts as unset.
inline constexpr std::string_view desktopSessionKey = "desktopSession";

// The kind the setting forces, else a Wayland session when WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is
// "wayland", else X11.
DesktopSession detectDesktopSession(UserDefaults& defaults = UserDefaults::standard());

// The same, logged, for the app choosing its back ends (once, when it installs them). Asking
// detectDesktopSession() logs nothing.
DesktopSession chooseDesktopSession(UserDefaults& defaults = UserDefaults::standard());

} // namespace platform
