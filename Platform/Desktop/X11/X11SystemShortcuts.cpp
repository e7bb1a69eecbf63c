#include "Platform/Desktop/X11/X11SystemShortcuts.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include "Platform/Desktop/X11/X11Connection.h"
#include "Platform/Desktop/X11/X11HeldChords.h"
#include "Platform/Desktop/X11/X11Keyboard.h"

namespace platform {

bool X11SystemShortcuts::isTaken(const KeyChord& chord) {
    const std::unique_ptr<X11Connection> connection = X11Connection::open();
    if (!connection) {
        return false;
    }
    Display* display = connection->display();
    const X11Keyboard keyboard = X11Keyboard::read(display);
    const std::optional<X11Chord> x11 = keyboard.chord(chord);
    if (!x11 || X11HeldChords::contains(*x11)) {
        return false;
    }
    const Window root = DefaultRootWindow(display);
    const std::vector<X11Chord> variants = keyboard.lockVariants(*x11);
    for (const X11Chord& variant : variants) {
        XGrabKey(display, static_cast<int>(variant.keycode), variant.modifiers, root, False, GrabModeAsync,
                 GrabModeAsync);
    }
    const bool taken = connection->sync() == BadAccess;
    // Releases only the probe's own grabs, never the other client's.
    for (const X11Chord& variant : variants) {
        XUngrabKey(display, static_cast<int>(variant.keycode), variant.modifiers, root);
    }
    connection->sync();
    return taken;
}

} // namespace platform
