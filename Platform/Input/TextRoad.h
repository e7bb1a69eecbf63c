#pragma once

#include <string_view>

namespace platform {

// The way a delivery's words went into the focused window, as the delivery reports it.
enum class TextRoad {
    // On the X11 clipboard, with the application's paste chord through XTest.
    x11Paste,
    // On the clipboard of the app's own Xwayland, with the X client's chord through that server's XTest.
    xwaylandPaste,
    // Committed whole through the compositor's input method (wlroots).
    inputMethodCommit,
    // Typed key by key through the compositor's virtual keyboard (wlroots).
    virtualKeyboardTyping,
    // Typed key by key as keysyms through the remote desktop portal (GNOME).
    portalTyping,
    // On the remote desktop portal's clipboard, with the portal's keys (a long text on GNOME).
    portalClipboardPaste,
    // On the clipboard of the app's own Xwayland, which the compositor hands on to its Wayland windows,
    // with the portal's keys (a long text on GNOME where the portal's session shares no clipboard).
    xwaylandClipboardPaste,
    // On the Wayland clipboard through data control, read back, with the portal's keys (KWin).
    waylandClipboardPaste,
    // Left on the clipboard only: no keystroke was sent.
    copiedOnly,
};

// The road's name as the code spells it ("portalTyping"), for machine-readable reports.
std::string_view textRoadName(TextRoad road);

} // namespace platform
