/*
 * Finds out by trying: each call opens a connection of its own, asks it for both extensions and
 * closes it on return.
 */
#include "Platform/Desktop/X11/X11AccessibilityTrust.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include "Platform/Desktop/X11/X11Connection.h"

namespace platform {

bool X11AccessibilityTrust::isTrusted() {
    // The dictation loop asks on its thread while the windows ask on the main thread.
    const std::lock_guard setup(X11Connection::extensionSetup());
    // Declared after the lock and so destroyed before it: the display closes with the mutex still
    // held.
    const std::unique_ptr<X11Connection> connection = X11Connection::open();
    if (!connection) {
        return false;
    }
    Display* display = connection->display();
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    int major = 2;
    int minor = 1;
    // The version wanted goes in and the server's answer comes back in the same variables: 2.0 is
    // refused, 2.1 passes.
    if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError) ||
        XIQueryVersion(display, &major, &minor) != Success || (major == 2 && minor < 1)) {
        return false;
    }
    int testMajor = 0;
    int testMinor = 0;
    return XTestQueryExtension(display, &firstEvent, &firstError, &testMajor, &testMinor);
}

} // namespace platform
