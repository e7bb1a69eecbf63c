/*
 * Chooses a screen in two stages: current() gathers the live screens, windows and pointer, while
 * frontWindow() and pick() decide from plain values alone. The window rectangle must be flipped to
 * y-up before pick() compares it with the screen frames. Each missing piece of information only
 * moves the choice on to the next source, so a non-empty screen list always yields a screen.
 */
#include "TamselVoice/State/Indicator/WorkingScreen.h"

#include "Platform/Accessibility/RunningApplications.h"

namespace tamsel::app::WorkingScreen {

std::string_view sourceWord(Source source) {
    switch (source) {
    case Source::window:
        return "window";
    case Source::pointer:
        return "pointer";
    // Leaves the switch for the shared return below, which also covers a value outside the
    // enumeration.
    case Source::menuBar:
        break;
    }
    return "menuBar";
}

std::optional<Choice> current(platform::Screens& screens, platform::WindowList& windows,
                              platform::RunningApplications& applications) {
    const std::vector<platform::ScreenInfo> list = screens.screens();
    if (list.empty()) {
        return std::nullopt;
    }
    // Stays empty without a frontmost application, a window list or a matching window; pick() then
    // starts with the pointer.
    std::optional<platform::Rect> window;
    if (const auto frontmost = applications.frontmost()) {
        if (const auto onScreen = windows.onScreenWindows()) {
            // The first screen is taken as the primary one here, as it is in pick()'s last
            // fallback, so the list's order matters.
            window = frontWindow(static_cast<std::int32_t>(frontmost->processIdentifier), *onScreen,
                                 list.front().frame.maxY());
        }
    }
    // Built in the order of `list`, so that the picked index addresses the same screen in both.
    std::vector<platform::Rect> frames;
    frames.reserve(list.size());
    for (const platform::ScreenInfo& screen : list) {
        frames.push_back(screen.frame);
    }
    const auto picked = pick(frames, window, screens.mouseLocation());
    if (!picked) {
        return std::nullopt;
    }
    return Choice{list[picked->index], picked->source};
}

std::optional<platform::Rect> frontWindow(std::int32_t pid, const std::vector<platform::WindowInfo>& windows,
                                          double primaryMaxY) {
    // The first match wins, so the order of the window list decides which window counts as the
    // front one.
    for (const platform::WindowInfo& window : windows) {
        if (!window.ownerPID || static_cast<std::int32_t>(*window.ownerPID) != pid) {
            continue;
        }
        if (!window.layer || *window.layer != 0) {
            continue;
        }
        // A missing alpha passes; zero, negative or NaN does not.
        if (window.alpha && !(*window.alpha > 0)) {
            continue;
        }
        // The negated comparisons also reject a NaN size.
        if (!window.bounds || !(window.bounds->width > 0) || !(window.bounds->height > 0)) {
            continue;
        }
        const platform::Rect& bounds = *window.bounds;
        // The old bottom edge becomes the new origin: with primaryMaxY 1080, a window 100 from the
        // top and 300 high has maxY 400 and gets y = 680.
        return platform::Rect{bounds.minX(), primaryMaxY - bounds.maxY(), bounds.width, bounds.height};
    }
    return std::nullopt;
}

std::optional<Pick> pick(const std::vector<platform::Rect>& screens,
                         const std::optional<platform::Rect>& window, platform::Point pointer) {
    if (screens.empty()) {
        return std::nullopt;
    }
    if (window) {
        std::size_t best = 0;
        double bestArea = 0;
        for (std::size_t index = 0; index < screens.size(); ++index) {
            const platform::Rect overlap = screens[index].intersection(*window);
            const double area = overlap.isNull() ? 0 : overlap.width * overlap.height;
            // The strict comparison keeps the earlier screen on a tie: overlaps of 300, 500 and
            // 500 pick index 1.
            if (index == 0 || area > bestArea) {
                best = index;
                bestArea = area;
            }
        }
        // A window that overlaps no screen must not settle the choice, although `best` already
        // holds index 0.
        if (bestArea > 0) {
            return Pick{best, Source::window};
        }
    }
    for (std::size_t index = 0; index < screens.size(); ++index) {
        if (platform::mouseInRect(pointer, screens[index])) {
            return Pick{index, Source::pointer};
        }
    }
    return Pick{0, Source::menuBar};
}

} // namespace tamsel::app::WorkingScreen
