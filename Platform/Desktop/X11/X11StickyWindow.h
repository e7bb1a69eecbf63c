#pragma once

typedef struct _XDisplay Display;

namespace platform {

// Asks the window manager to show `window` on every workspace: the sticky window state and the
// all-desktops number, both written as properties (read when the window maps) and sent as requests to
// the root window (for a window that is already mapped). `window` is Xlib's XID.
void x11StickOnAllWorkspaces(Display* display, unsigned long window);

} // namespace platform
