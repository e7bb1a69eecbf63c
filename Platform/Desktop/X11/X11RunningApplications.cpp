#include "Platform/Desktop/X11/X11RunningApplications.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

#include "Platform/Desktop/X11/X11Connection.h"
#include "Platform/Desktop/X11/X11WindowProperties.h"
#include "Platform/Foundation/Processes.h"

namespace platform {
namespace {

Window activeWindow(Display* display) {
    const Window root = DefaultRootWindow(display);
    if (const auto active = x11CardinalProperty(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
        active && *active) {
        return static_cast<Window>(*active);
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None || focus == PointerRoot) {
        return 0;
    }
    const Window top = x11TopLevel(display, focus);
    return top == 0 ? 0 : x11ClientWindow(display, top);
}

std::optional<std::string> applicationID(Display* display, Window window) {
    for (const char* name : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
        if (auto id = x11TextProperty(display, window, name); id && !id->empty()) {
            return id;
        }
    }
    return x11WindowClass(display, window);
}

} // namespace

X11RunningApplications::X11RunningApplications() = default;

X11RunningApplications::~X11RunningApplications() = default;

std::optional<RunningApplication> X11RunningApplications::frontmost() {
    std::lock_guard lock(mutex_);
    if (!X11Connection::reopenIfNeeded(connection_)) {
        return std::nullopt;
    }
    Display* display = connection_->display();
    const Window window = activeWindow(display);
    if (window == 0) {
        connection_->sync();
        return std::nullopt;
    }
    RunningApplication application;
    application.bundleID = applicationID(display, window);
    application.processIdentifier = static_cast<std::int64_t>(
        x11CardinalProperty(display, window, "_NET_WM_PID", XA_CARDINAL).value_or(0));
    // A window that went away meanwhile answers nothing.
    if (connection_->sync() != 0 && !application.bundleID) {
        return std::nullopt;
    }
    if (application.processIdentifier > 0) {
        application.executablePath = Processes::executablePath(application.processIdentifier);
    }
    return application;
}

std::optional<RunningApplication> X11RunningApplications::application(std::int64_t) {
    return std::nullopt;
}

} // namespace platform
