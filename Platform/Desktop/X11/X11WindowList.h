#pragma once

#include <memory>
#include <mutex>

#include "Platform/WindowServer/WindowList.h"

namespace platform {

class X11Connection;

// The on-screen windows of the X server of $DISPLAY: the root's viewable children in stacking order,
// topmost first, desktop backgrounds left out. A window's number is its id; its process is _NET_WM_PID
// of the window or of the client inside a window manager's frame; its alpha _NET_WM_WINDOW_OPACITY when
// set; its layer 101 for override-redirect pop-ups, 20 for docks, 3 for windows kept above, else 0.
// Bounds are the outer frame in root coordinates, which are already window-server coordinates.
class X11WindowList final : public WindowList {
public:
    X11WindowList();
    ~X11WindowList() override;

    std::optional<std::vector<WindowInfo>> onScreenWindows() override;

private:
    std::mutex mutex_;
    std::unique_ptr<X11Connection> connection_;
};

} // namespace platform
