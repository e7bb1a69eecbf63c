#pragma once

#include <QDBusConnection>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "Platform/Desktop/Portal/DesktopSession.h"
#include "Platform/Desktop/Portal/PortalKeyTap.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Input/KeyTap.h"
#include "Platform/Input/ShortcutRoad.h"

namespace platform {

// What dictation needs from the desktop, from the back ends of the session's kind: X11's own protocol
// (XInput, XTest, the window manager's hints), or the desktop portals and the accessibility bus of a
// Wayland session, where the Qt clipboard stands in for a refused clipboard portal.
struct DesktopInputServices {
    DesktopSession session = DesktopSession::x11;
    // For the Hotkey, which is not installed process-wide.
    std::shared_ptr<KeyTap> keyTap;
    // How dictation starts here, asked when called (a Wayland session's portal may take a moment, so not
    // on the Qt application's thread).
    std::function<ShortcutRoad()> shortcutRoad;
    // Under the shortcut portal, what the desktop bound each shortcut to, by id, once the tap started;
    // none under X11.
    std::function<std::map<std::string, std::string>()> desktopTriggers;
    // In a Wayland session, waits until the desktop's shortcut portal is there where it was not when
    // shortcutRoad() asked: true once it is, false when stopped. None under X11.
    std::function<bool(std::stop_token)> awaitShortcutPortal;
    // How long that wait pauses between its questions.
    static constexpr std::chrono::seconds shortcutPortalPause{5};

    // Chooses the kind of session (logging it once), makes its back ends and installs them process-wide:
    // the accessibility trust, the synthetic keyboard, the pasteboard, the running applications and the
    // accessibility trees, and under X11 the system shortcuts and the keyboard layout too (a Wayland
    // session tells neither). In a Wayland session where the app runs on Xwayland, the X11 road into that
    // server's X clients too (XwaylandRoad). Call on the Qt application's thread, which must keep running its
    // event loop. `bindings` gives the shortcuts that the portal asks the desktop for; `bus` is the portal's,
    // the session bus when none is given. An X11 session needs no bus, so none is connected for it.
    static DesktopInputServices install(PortalKeyTap::Bindings bindings,
                                        UserDefaults& defaults = UserDefaults::standard(),
                                        std::optional<QDBusConnection> bus = std::nullopt);
};

} // namespace platform
