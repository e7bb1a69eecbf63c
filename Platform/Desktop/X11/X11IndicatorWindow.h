#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

class X11Connection;

// What the floating indicator's window needs of X11 beyond Qt. Main thread only.
struct X11IndicatorWindow {
    // Whether a compositing manager runs on the default screen (it owns the _NET_WM_CM_Sn selection); without
    // one a translucent window shows black where it is clear, so the window takes its shape instead.
    static bool compositingManagerRunning();
    // Types the window _NET_WM_WINDOW_TYPE_NOTIFICATION, which Qt would otherwise set from its flags.
    static void markNotification(std::uint64_t windowID);
};

// Calls `handler`, on a thread of its own, whenever the root window's _NET_CURRENT_DESKTOP changes: the
// user moved to another workspace. Nothing happens without a display.
class X11CurrentDesktopWatcher {
public:
    explicit X11CurrentDesktopWatcher(std::function<void()> handler);
    ~X11CurrentDesktopWatcher();
    X11CurrentDesktopWatcher(const X11CurrentDesktopWatcher&) = delete;
    X11CurrentDesktopWatcher& operator=(const X11CurrentDesktopWatcher&) = delete;

    // The watcher's connection is open and watching.
    bool isWatching() const { return thread_.joinable(); }

private:
    void run(std::stop_token stop, std::unique_ptr<X11Connection> connection);

    std::function<void()> handler_;
    int wakeDescriptor_ = -1;
    std::jthread thread_;
};

} // namespace platform
