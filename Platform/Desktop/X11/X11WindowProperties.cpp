#include "Platform/Desktop/X11/X11WindowProperties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <deque>
#include <utility>

namespace platform {
namespace {

// The raw bytes of a window property, and its format and item count; empty when it is not set.
struct X11RawProperty {
    std::string bytes;
    int format = 0;
    unsigned long items = 0;
};

X11RawProperty readX11Property(Display* display, Window window, const char* name, Atom type) {
    const Atom property = XInternAtom(display, name, False);
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    X11RawProperty result;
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

} // namespace

std::optional<unsigned long> x11CardinalProperty(Display* display, unsigned long window, const char* name,
                                                 unsigned long type) {
    const std::vector<unsigned long> values = x11CardinalListProperty(display, window, name, type);
    if (values.empty()) {
        return std::nullopt;
    }
    return values.front();
}

std::vector<unsigned long> x11CardinalListProperty(Display* display, unsigned long window, const char* name,
                                                   unsigned long type) {
    const X11RawProperty property = readX11Property(display, window, name, type);
    std::vector<unsigned long> values;
    if (property.format != 32) {
        return values;
    }
    // Xlib hands 32-bit items over as longs.
    values.resize(property.items);
    property.bytes.copy(reinterpret_cast<char*>(values.data()), values.size() * sizeof(unsigned long));
    return values;
}

std::optional<std::string> x11TextProperty(Display* display, unsigned long window, const char* name) {
    const X11RawProperty property = readX11Property(display, window, name, AnyPropertyType);
    if (property.format != 8 || property.bytes.empty()) {
        return std::nullopt;
    }
    // A list of strings ends each with a NUL; the first is the value.
    return property.bytes.substr(0, property.bytes.find('\0'));
}

std::optional<std::string> x11WindowClass(Display* display, unsigned long window) {
    const X11RawProperty property = readX11Property(display, window, "WM_CLASS", XA_STRING);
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

unsigned long x11TopLevel(Display* display, unsigned long window) {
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

unsigned long x11ClientWindow(Display* display, unsigned long topLevel) {
    std::deque<std::pair<Window, int>> pending{{topLevel, 0}};
    while (!pending.empty()) {
        const auto [window, depth] = pending.front();
        pending.pop_front();
        if (x11WindowClass(display, window)) {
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
    return topLevel;
}

unsigned long x11ActiveWindow(Display* display) {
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

} // namespace platform
