#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Foundation/Geometry.h"

namespace platform {

// One on-screen window as the window server describes it. Each field is absent when the server does not
// tell it or it cannot be read, as a description may lack any of its entries.
struct WindowInfo {
    std::optional<std::int64_t> number;
    std::optional<std::int64_t> ownerPID;
    // 0 for ordinary windows; higher layers float above them (3 kept above, 20 docks, 101 pop-ups).
    std::optional<std::int64_t> layer;
    std::optional<double> alpha;
    // Window-server coordinates: origin at the primary screen's top left, y growing downwards.
    std::optional<Rect> bounds;

    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

// The window server's list of on-screen windows, desktop backgrounds left out. Thread-safe.
class WindowList {
public:
    virtual ~WindowList() = default;

    // Front to back; nullopt when the list cannot be obtained.
    virtual std::optional<std::vector<WindowInfo>> onScreenWindows() = 0;
};

} // namespace platform
