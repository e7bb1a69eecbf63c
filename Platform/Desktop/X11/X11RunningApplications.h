#pragma once

#include <memory>
#include <mutex>

#include "Platform/Accessibility/RunningApplications.h"

namespace platform {

class X11Connection;

// The applications of the X server of $DISPLAY. The frontmost one owns the window the window manager
// calls active (_NET_ACTIVE_WINDOW), else the top-level window that holds the input focus. Its id is the
// window's _GTK_APPLICATION_ID, else _KDE_NET_WM_DESKTOP_FILE, else its WM_CLASS class; its process is
// _NET_WM_PID. X11 ties no application to a process otherwise, so application(pid) knows none. An
// application seen in front has gone when that window has, or it belongs to another process now;
// activating it asks the window manager through _NET_ACTIVE_WINDOW, or without one raises and focuses it.
class X11RunningApplications final : public RunningApplications {
public:
    X11RunningApplications();
    ~X11RunningApplications() override;

    std::optional<RunningApplication> frontmost() override;
    std::optional<RunningApplication> application(std::int64_t processIdentifier) override;
    bool isTerminated(const RunningApplication& application) override;
    void activate(const RunningApplication& application) override;

private:
    std::mutex mutex_;
    std::unique_ptr<X11Connection> connection_;
};

} // namespace platform
