#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class Pasteboard;
class RunningApplications;
class SyntheticKeyboard;

// The X11 road inside a Wayland session whose app runs on Xwayland: that server's CLIPBOARD and its XTest
// keys, for a focused window that is an X client of the same server. Such a window reads the X11 CLIPBOARD
// itself, straight from the server with no compositor between, so a paste into it is of what this process
// wrote there; a Wayland window reads the compositor's clipboard, which takes an X11 write only while an
// X window has the focus.
struct XwaylandRoad {
    std::shared_ptr<Pasteboard> pasteboard;
    // The session's clipboard where a write needs no asking (data control), whose copy this server's is:
    // the earlier contents are read there, whole, and go back there first, for KWin and sway hand this
    // server's clipboard on to it unreadably (empty, or a read that never ends) or in X's formats only.
    // They hand the session's on to this server as it changes, KWin only while one of its windows has the
    // keyboard; where it does not, this server's own earlier contents come back to it. None where the
    // compositor keeps the two in step (mutter).
    std::shared_ptr<Pasteboard> sessionClipboard;
    std::shared_ptr<SyntheticKeyboard> keyboard;
    // The server's X clients as its window manager names them, for the paste chord of the one in front.
    std::shared_ptr<RunningApplications> applications;
    // Whether the window with the keyboard focus is an X client of the server and the server's keys can
    // paste into it, asked now. Thread-safe.
    std::function<bool()> hasFocus;
    // Where the compositor hands this server's clipboard on to its Wayland windows whatever has the
    // keyboard (mutter), so that a Wayland window pastes what this process wrote there: whether the
    // compositor has read the text of the write that `pasteboard` numbered `changeCount` `reads` times,
    // waiting up to `patience` for it. It reads it once as it takes the clipboard over, and once more for
    // each paste of a Wayland window. None where it hands it on only while an X window has the keyboard
    // (KWin, sway). Thread-safe.
    std::function<bool(std::int64_t changeCount, int reads, std::chrono::milliseconds patience)> awaitHandOn;

    // The process-wide one; none until the app installs one, and none outside Xwayland in a Wayland
    // session.
    static std::shared_ptr<const XwaylandRoad> installed();
    // Replaces the process-wide one; nullptr leaves none.
    static void install(std::shared_ptr<const XwaylandRoad> road);
};

} // namespace platform
