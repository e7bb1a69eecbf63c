/*
 * Decides which kind of desktop session the process runs in. A recognised setting wins; otherwise
 * the environment is read, with X11 as the fallback. Detection itself is silent, and a second
 * entry point wraps it to log the result with its source.
 */
#include "Platform/Desktop/Portal/DesktopSession.h"

#include "Platform/Foundation/Environment.h"
#include "Platform/Log/Logger.h"

namespace platform {
namespace {

std::optional<DesktopSession> forcedDesktopSession(UserDefaults& defaults) {
    const std::optional<std::string> forced = defaults.string(desktopSessionKey);
    // An unset value compares unequal to both texts, so it falls through to nullopt like an
    // unknown one.
    if (forced == "x11") {
        return DesktopSession::x11;
    }
    if (forced == "wayland") {
        return DesktopSession::wayland;
    }
    return std::nullopt;
}

} // namespace

DesktopSession detectDesktopSession(UserDefaults& defaults) {
    if (const std::optional<DesktopSession> forced = forcedDesktopSession(defaults)) {
        return *forced;
    }
    // Either sign is enough: with WAYLAND_DISPLAY empty, a session type of "wayland" still
    // decides.
    if (Environment::nonEmpty("WAYLAND_DISPLAY") || Environment::get("XDG_SESSION_TYPE") == "wayland") {
        return DesktopSession::wayland;
    }
    return DesktopSession::x11;
}

DesktopSession chooseDesktopSession(UserDefaults& defaults) {
    const DesktopSession session = detectDesktopSession(defaults);
    const Logger logger("com.tamselvoice", "desktop");
    // Detection returns just the kind, so the setting is read again to learn whether it decided.
    const bool forced = forcedDesktopSession(defaults).has_value();
    const std::string kind =
        session == DesktopSession::wayland ? "wayland, through the desktop portals" : "x11";
    logger.notice("desktop session: {}{}", log::pub(kind),
                  log::pub(std::string(forced ? " (set in the settings)" : "")));
    return session;
}

} // namespace platform
