#pragma once

#include <cstdint>
#include <optional>

typedef struct _XDisplay Display;
typedef struct xcb_connection_t xcb_connection_t;

namespace platform {

// Tells who asks for a selection this process owns, from the requests the X server sends its owner. A
// request counts as the focused application's when its requestor window and the active window belong to
// one X client, and as the window manager's when the requestor and the owner of the manager's selection
// (WM_S0) do: the server gives each client a range of window ids, which share their high bits.
class X11SelectionRequests {
public:
    enum class Selection { clipboard, primary };

    // On the connection of Qt's X11 platform, as Xlib's display and XCB's connection of it; use it on
    // the thread that handles that connection's events.
    X11SelectionRequests(Display* display, xcb_connection_t* connection, Selection selection);

    // For an event of that connection (an xcb_generic_event_t): nullopt when it is not a request for the
    // selection, else whether the client whose window is active made it.
    std::optional<bool> fromFocusedClient(const void* event) const;
    // The same, whether the window manager made it: a compositor's, which reads the selection of an X
    // client to hand it on to its Wayland windows.
    std::optional<bool> fromWindowManager(const void* event) const;

private:
    Display* display_;
    // The bits of a resource id that name its client.
    std::uint32_t clientBits_;
    std::uint32_t selection_;
    std::uint32_t managerSelection_;
};

} // namespace platform
