#pragma once

#include "Platform/WindowServer/Screens.h"

namespace platform {

// The displays of the running Qt application, the primary first. Qt places screens in one virtual desktop
// with y growing downwards; frames and the pointer are flipped against the primary screen's bottom edge.
// A display's number is the 32-bit FNV-1a hash of its name, which stays put while it is attached. Linux
// reports no camera housing, so every screen has a top inset of 0 and no areas beside one. The main
// screen is the focused window's, else the primary. Main thread only, with a QGuiApplication running.
class QtScreens final : public Screens {
public:
    std::vector<ScreenInfo> screens() override;
    std::optional<ScreenInfo> mainScreen() override;
    Point mouseLocation() override;
};

} // namespace platform
