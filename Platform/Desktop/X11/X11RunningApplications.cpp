#include "Platform/Desktop/X11/X11RunningApplications.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <deque>
#include <string>

#include "Platform/Desktop/X11/X11Connection.h"
#include "Platform/Foundation/Processes.h"

namespace platform {
namespace {

// The raw bytes of a window property, and its format and item count; empty when it is not set.
struct WindowProperty {
    std::string bytes;
    int format = 0;
    unsigned long items = 0;
};

WindowProperty readProperty(Display* display, Window window, const char* name, Atom type) {
    const Atom property = XInternAtom(display, name, False);
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    WindowProperty result;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &items,
                           &remaining, &data) == Success &&
        data != nullptr && items > 0) {
        const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
        result.bytes.assign(reinterpret_cast<const char*>(data), unit * items);
        result.format = format;
        result.items = items;
    }
    if (data != nullptr) {
        XFree(data);
    }
    return result;
}

std::optional<unsigned long> cardinalProperty(Display* display, Window window, const char* name, Atom type) {
    const WindowProperty property = readProperty(display, window, name, type);
    if (property.format != 32 || property.items < 1) {
        return std::nullopt;
    }
    unsigned long value = 0;
    property.bytes.copy(reinterpret_cast<char*>(&value), sizeof value);
    return value;
}

std::optional<std::string> textProperty(Display* display, Window window, const char* name) {
    const WindowProperty property = readProperty(display, window, name, AnyPropertyType);
    if (property.format != 8 || property.bytes.empty()) {
        return std::nullopt;
    }
    // A list of strings ends each with a NUL; the first is the value.
    return property.bytes.substr(0, property.bytes.find('\0'));
}

// The class half of WM_CLASS (instance, then class, each NUL-ended).
std::optional<std::string> windowClass(Display* display, Window window) {
    const WindowProperty property = readProperty(display, window, "WM_CLASS", XA_STRING);
    const std::size_t instanceEnd = property.bytes.find('\0');
    if (property.format != 8 || instanceEnd == std::string::npos) {
        return std::nullopt;
    }
    std::string className = property.bytes.substr(instanceEnd + 1);
    className = className.substr(0, className.find('\0'));
    if (className.empty()) {
        return std::nullopt;
    }
    return className;
}

// The child of the root window that holds `window`.
Window topLevel(Display* display, Window window) {
    const Window root = DefaultRootWindow(display);
    while (window != 0 && window != root) {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count)) {
            return 0;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root) {
            return window;
        }
        window = parent;
    }
    return 0;
}

// The application's own window in a top-level that may be a window manager's frame: the first window,
// breadth first, that has a WM_CLASS.
Window clientWindow(Display* display, Window top) {
    std::deque<std::pair<Window, int>> pending{{top, 0}};
    while (!pending.empty()) {
        const auto [window, depth] = pending.front();
        pending.pop_front();
        if (windowClass(display, window)) {
            return window;
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (depth < 3 && XQueryTree(display, window, &root, &parent, &children, &count)) {
            for (unsigned int index = 0; index < count; ++index) {
                pending.emplace_back(children[index], depth + 1);
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    return top;
}

Window activeWindow(Display* display) {
    const Window root = DefaultRootWindow(display);
    if (const auto active = cardinalProperty(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
        active && *active) {
        return static_cast<Window>(*active);
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None || focus == PointerRoot) {
        return 0;
    }
    const Window top = topLevel(display, focus);
    return top == 0 ? 0 : clientWindow(display, top);
}

std::optional<std::string> applicationID(Display* display, Window window) {
    for (const char* name : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
        if (auto id = textProperty(display, window, name); id && !id->empty()) {
            return id;
        }
    }
    return windowClass(display, window);
}

} // namespace

X11RunningApplications::X11RunningApplications() = default;

X11RunningApplications::~X11RunningApplications() = default;

std::optional<RunningApplication> X11RunningApplications::frontmost() {
    std::lock_guard lock(mutex_);
    if (connection_ && connection_->isLost()) {
        connection_.reset();
    }
    if (!connection_) {
        connection_ = X11Connection::open();
        if (!connection_) {
            return std::nullopt;
        }
    }
    Display* display = connection_->display();
    const Window window = activeWindow(display);
    if (window == 0) {
        connection_->sync();
        return std::nullopt;
    }
    RunningApplication application;
    application.bundleID = applicationID(display, window);
    application.processIdentifier =
        static_cast<std::int64_t>(cardinalProperty(display, window, "_NET_WM_PID", XA_CARDINAL).value_or(0));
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
