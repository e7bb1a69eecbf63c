#pragma once

#include <memory>

namespace platform {

class Pasteboard;
class PortalRemoteDesktop;
class SyntheticKeyboard;

// How dictated text reaches the focused window of a Wayland session, chosen once per session from what
// the compositor offers, and logged once with the reason: typed through the compositor's virtual keyboard
// (wlroots), else typed through the remote-desktop portal (GNOME, KDE) once the user allows it. Copies go
// to the Wayland clipboard through data control where the compositor offers it, else through the portal's
// clipboard, else through the toolkit's.
struct WaylandTextRoad {
    std::shared_ptr<SyntheticKeyboard> keyboard;
    std::shared_ptr<Pasteboard> pasteboard;

    static WaylandTextRoad choose(std::shared_ptr<PortalRemoteDesktop> remoteDesktop,
                                  std::shared_ptr<Pasteboard> toolkitPasteboard);
};

} // namespace platform
