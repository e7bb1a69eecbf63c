#include "Platform/Desktop/X11/X11StickyWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

#include "Platform/Desktop/X11/X11WindowProperties.h"

namespace platform {
namespace {

void sendStickyRequest(Display* display, Window window, Atom message, long first, long second) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = message;
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    event.xclient.data.l[2] = 0;
    // Source indication: a normal application.
    event.xclient.data.l[3] = 1;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

} // namespace

void x11StickOnAllWorkspaces(Display* display, unsigned long window) {
    if (display == nullptr || window == 0) {
        return;
    }
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom sticky = XInternAtom(display, "_NET_WM_STATE_STICKY", False);
    const Atom desktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
    const long allDesktops = 0xFFFFFFFF;

    std::vector<unsigned long> states = x11CardinalListProperty(display, window, "_NET_WM_STATE", XA_ATOM);
    if (std::find(states.begin(), states.end(), sticky) == states.end()) {
        states.push_back(sticky);
        std::vector<long> items(states.begin(), states.end());
        XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
    }
    XChangeProperty(display, window, desktop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&allDesktops), 1);

    // _NET_WM_STATE_ADD is 1.
    sendStickyRequest(display, window, state, 1, static_cast<long>(sticky));
    sendStickyRequest(display, window, desktop, allDesktops, 1);
    XFlush(display);
}

} // namespace platform
