#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Geometry.h"
#include "Platform/WindowServer/Screens.h"
#include "Platform/WindowServer/WindowList.h"

namespace platform {
class RunningApplications;
}

namespace tamsel::app {

// The display the user is working on: the one showing most of the frontmost application's front window,
// else the one under the pointer, else the primary. Frames, the pointer and the window rectangle are in
// global coordinates with y up; the window list's bounds have y down and are converted here.
namespace WorkingScreen {

enum class Source { window, pointer, menuBar };
// The word the indicator log uses.
std::string_view sourceWord(Source source);

struct Pick {
    std::size_t index = 0;
    Source source = Source::menuBar;
    friend bool operator==(const Pick&, const Pick&) = default;
};

struct Choice {
    platform::ScreenInfo screen;
    Source source = Source::menuBar;
};

// Reads the screens, the frontmost application's front window and the pointer; nothing without screens.
std::optional<Choice> current(platform::Screens& screens, platform::WindowList& windows,
                              platform::RunningApplications& applications);

// The first window of process `pid` on layer 0 with a positive alpha (or none) and a non-empty size, its
// bounds turned to y-up coordinates against the primary screen's top edge `primaryMaxY`.
std::optional<platform::Rect> frontWindow(std::int32_t pid, const std::vector<platform::WindowInfo>& windows,
                                          double primaryMaxY);

// The screen with the largest overlap with `window` (the first of equals), else the first containing the
// pointer, else the first; nothing when there are no screens.
std::optional<Pick> pick(const std::vector<platform::Rect>& screens,
                         const std::optional<platform::Rect>& window, platform::Point pointer);

} // namespace WorkingScreen
} // namespace tamsel::app
