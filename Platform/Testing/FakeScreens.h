#pragma once

#include <optional>
#include <vector>

#include "Platform/WindowServer/Screens.h"

namespace platform {

// Displays a test lays out, with camera housings if it likes, a main screen and a pointer. Without a
// main index the main screen is the primary.
class FakeScreens final : public Screens {
public:
    std::vector<ScreenInfo> screens() override { return screens_; }
    std::optional<ScreenInfo> mainScreen() override;
    Point mouseLocation() override { return mouse_; }

    void setScreens(std::vector<ScreenInfo> screens) { screens_ = std::move(screens); }
    void setMainIndex(std::optional<std::size_t> index) { mainIndex_ = index; }
    void setMouseLocation(Point location) { mouse_ = location; }

private:
    std::vector<ScreenInfo> screens_;
    std::optional<std::size_t> mainIndex_;
    Point mouse_;
};

} // namespace platform
