#pragma once

#include <cstdint>

typedef struct xcb_connection_t xcb_connection_t;

namespace platform {

// Whether the window with the keyboard focus of a Wayland session is an X client of the app's Xwayland,
// from that server's input focus: the compositor's window manager gives it to an Xwayland window that gets
// the keyboard, and parks it on none (wlroots) or on a window of its own (KWin, mutter) while a Wayland
// window has it. Thread-safe.
class XwaylandFocus {
public:
    // On the connection of Qt's X11 platform, which must outlive it.
    explicit XwaylandFocus(xcb_connection_t* connection);

    bool xClientHasFocus() const;
    // Whether the window with the keyboard focus is one of this connection's own: the compositor gives the
    // focus on at once, where the toolkit lets its window go only some time later.
    bool ownWindowHasFocus() const;

private:
    xcb_connection_t* connection_;
    std::uint32_t root_;
    // The window manager's selection, WM_S0, which it owns while it runs.
    std::uint32_t managerSelection_;
    // The bits of a resource id that name its client.
    std::uint32_t clientBits_;
    // This connection's own client, in those bits.
    std::uint32_t ownClient_;
};

} // namespace platform
