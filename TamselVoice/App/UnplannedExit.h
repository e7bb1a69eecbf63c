#pragma once

#include <functional>

namespace tamsel::app {

// An end of the process that never comes back to the app's entry point: Qt's X11 back end calls exit(1)
// when its connection to the X server breaks, as it does when the compositor that runs Xwayland ends.
// The app cannot outlive its display, but it does not end silently either: while armed, such an exit
// runs `ending` (on the thread that called exit, with everything the entry point made still there), then
// ends the process at once with status 1, so that no static is torn down under the threads still running.
class UnplannedExit {
public:
    // Arms it, from the main thread, before the event loop runs; once per process.
    static void arm(std::function<void()> ending);
    // An orderly end follows: exit() goes its usual way from now on.
    static void disarm();
};

} // namespace tamsel::app
