#pragma once

#include <functional>

namespace tamsel::app {

// The one way to ask the app to quit, whoever asks (the menus, the tray, the session, a signal): the
// request goes to the quit handling the shell installs, which may defer or refuse it. Main thread only.
class Termination {
public:
    static void request();
    // Replaces the handler; none makes requests do nothing.
    static void setHandler(std::function<void()> handler);
};

} // namespace tamsel::app
