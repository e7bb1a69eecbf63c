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

std::optional<std::string> applicationID(Display* display, Window window) {
    for (const char* name : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
        if (auto id = x11TextProperty(display, window, name); id && !id->empty()) {
            return id;
        }
    }
    return x11WindowClass(display, window);
}

// Whether a window manager that follows the EWMH runs: its check window names itself.
bool windowManagerRuns(Display* display) {
    const auto check =
        x11CardinalProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return check && *check &&
           x11CardinalProperty(display, *check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == check;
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
    const Window window = x11ActiveWindow(display);
    if (window == 0) {
        connection_->sync();
        return std::nullopt;
    }
    RunningApplication application;
    application.windowNumber = static_cast<std::int64_t>(window);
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

bool X11RunningApplications::isTerminated(const RunningApplication& application) {
    if (!application.windowNumber) {
        return application.processIdentifier <= 0 || !Processes::exists(application.processIdentifier);
    }
    std::lock_guard lock(mutex_);
    if (!X11Connection::reopenIfNeeded(connection_)) {
        return true;
    }
    Display* display = connection_->display();
    const auto window = static_cast<Window>(*application.windowNumber);
    XWindowAttributes attributes{};
    const bool exists = XGetWindowAttributes(display, window, &attributes) != 0;
    const auto pid = exists ? x11CardinalProperty(display, window, "_NET_WM_PID", XA_CARDINAL) : std::nullopt;
    // A window that went away meanwhile fails the requests.
    if (connection_->sync() != 0 || !exists) {
        return true;
    }
    return static_cast<std::int64_t>(pid.value_or(0)) != application.processIdentifier;
}

void X11RunningApplications::activate(const RunningApplication& application) {
    if (!application.windowNumber) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (!X11Connection::reopenIfNeeded(connection_)) {
        return;
    }
    Display* display = connection_->display();
    const auto window = static_cast<Window>(*application.windowNumber);
    if (windowManagerRuns(display)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        // Source indication 2: a pager or task bar acting for the user, which window managers obey
        // without their focus-stealing prevention.
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        event.xclient.data.l[2] = 0;
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        // Nobody manages the windows: raise and focus it ourselves.
        XRaiseWindow(display, window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }
    connection_->sync();
}

} // namespace platform
