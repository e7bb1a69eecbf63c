#include "Platform/Desktop/X11/X11WindowList.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "Platform/Desktop/X11/X11Connection.h"
#include "Platform/Desktop/X11/X11WindowProperties.h"

namespace platform {
namespace {

bool listHoldsAtom(Display* display, Window window, const char* property, const char* atomName) {
    const Atom atom = XInternAtom(display, atomName, False);
    const std::vector<unsigned long> atoms = x11CardinalListProperty(display, window, property, XA_ATOM);
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// A property of the top-level window, else of the application's window inside a frame.
std::optional<unsigned long> windowOrClientCardinal(Display* display, Window top, Window client,
                                                    const char* name) {
    if (auto value = x11CardinalProperty(display, top, name, XA_CARDINAL)) {
        return value;
    }
    if (client != top) {
        return x11CardinalProperty(display, client, name, XA_CARDINAL);
    }
    return std::nullopt;
}

bool windowOrClientHolds(Display* display, Window top, Window client, const char* property,
                         const char* atomName) {
    return listHoldsAtom(display, top, property, atomName) ||
           (client != top && listHoldsAtom(display, client, property, atomName));
}

std::optional<WindowInfo> describeWindow(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        attributes.c_class == InputOnly) {
        return std::nullopt;
    }
    const Window client = attributes.override_redirect ? window : x11ClientWindow(display, window);
    if (windowOrClientHolds(display, window, client, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP")) {
        return std::nullopt;
    }
    WindowInfo info;
    info.number = static_cast<std::int64_t>(window);
    if (const auto pid = windowOrClientCardinal(display, window, client, "_NET_WM_PID")) {
        info.ownerPID = static_cast<std::int64_t>(*pid & 0xFFFFFFFFul);
    }
    if (const auto opacity = windowOrClientCardinal(display, window, client, "_NET_WM_WINDOW_OPACITY")) {
        info.alpha = static_cast<double>(*opacity & 0xFFFFFFFFul) / 4294967295.0;
    }
    if (attributes.override_redirect) {
        info.layer = 101;
    } else if (windowOrClientHolds(display, window, client, "_NET_WM_WINDOW_TYPE",
                                   "_NET_WM_WINDOW_TYPE_DOCK")) {
        info.layer = 20;
    } else if (windowOrClientHolds(display, window, client, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE")) {
        info.layer = 3;
    } else {
        info.layer = 0;
    }
    const double border = attributes.border_width;
    info.bounds = Rect{static_cast<double>(attributes.x), static_cast<double>(attributes.y),
                       attributes.width + 2 * border, attributes.height + 2 * border};
    return info;
}

} // namespace

X11WindowList::X11WindowList() = default;

X11WindowList::~X11WindowList() = default;

std::optional<std::vector<WindowInfo>> X11WindowList::onScreenWindows() {
    std::lock_guard lock(mutex_);
    if (!X11Connection::reopenIfNeeded(connection_)) {
        return std::nullopt;
    }
    Display* display = connection_->display();
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        connection_->sync();
        return std::nullopt;
    }
    std::vector<WindowInfo> windows;
    // The tree lists the children bottom to top.
    for (unsigned int index = count; index-- > 0;) {
        if (auto info = describeWindow(display, children[index])) {
            windows.push_back(std::move(*info));
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    // A window that went away meanwhile fails its requests; the rest of the list stands.
    connection_->sync();
    if (connection_->isLost()) {
        return std::nullopt;
    }
    return windows;
}

} // namespace platform
