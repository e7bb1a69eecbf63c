#pragma once

#include <optional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace platform {

// Reading the properties of X11 windows. Windows and atoms are Xlib's XIDs (unsigned long), spelled out so
// that Xlib's macros stay out of the includers. A property that is not set, or of another format, reads
// as absent.

std::optional<unsigned long> x11CardinalProperty(Display* display, unsigned long window, const char* name,
                                                 unsigned long type);
// Every item of a 32-bit list property (atoms, windows); empty when it is not set.
std::vector<unsigned long> x11CardinalListProperty(Display* display, unsigned long window, const char* name,
                                                   unsigned long type);
// The first string of an 8-bit property.
std::optional<std::string> x11TextProperty(Display* display, unsigned long window, const char* name);
// The class half of WM_CLASS.
std::optional<std::string> x11WindowClass(Display* display, unsigned long window);
// The child of the root window that holds `window`; 0 when there is none.
unsigned long x11TopLevel(Display* display, unsigned long window);
// The application's own window in a top-level that may be a window manager's frame: the first window,
// breadth first, that has a WM_CLASS; the top-level itself when none has.
unsigned long x11ClientWindow(Display* display, unsigned long topLevel);
// The window the window manager calls active (_NET_ACTIVE_WINDOW), else the application's own window in
// the top-level that holds the input focus; 0 when no window has it.
unsigned long x11ActiveWindow(Display* display);

} // namespace platform
