#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Foundation/Geometry.h"

namespace platform {

// A display as the indicator reads it. Frames are in global coordinates with the origin at the primary
// screen's bottom left and y growing upwards.
struct ScreenInfo {
    Rect frame;
    // A number that names the display while it stays attached.
    std::optional<std::uint32_t> displayNumber;
    // How far the top edge is taken by a camera housing: 0 without one.
    double safeTop = 0;
    // The menu-bar areas left and right of the camera housing; absent without one.
    std::optional<Rect> auxiliaryTopLeftArea;
    std::optional<Rect> auxiliaryTopRightArea;

    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

// The displays and the pointer. Main thread only.
class Screens {
public:
    virtual ~Screens() = default;

    // The primary screen first; empty when there is none.
    virtual std::vector<ScreenInfo> screens() = 0;
    // The screen with keyboard focus (the focused window's, else the primary); nullopt without screens.
    virtual std::optional<ScreenInfo> mainScreen() = 0;
    // The pointer, in the same coordinates as the frames.
    virtual Point mouseLocation() = 0;
};

} // namespace platform
