#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "TamselVoice/State/Indicator/PanelSample.h"

namespace platform {
class RunningApplications;
class Screens;
class WindowList;
} // namespace platform

namespace tamsel::app {

// The indicator's floating window as its controller drives it: never activating, on every workspace,
// clear, dark. Frames are in global coordinates with y up. Main thread only.
class IndicatorWindow : public IndicatorPanel {
public:
    struct Size {
        double width = 0;
        double height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };

    virtual void setAlpha(double alpha) = 0;
    // Animates the alpha to `target` over `seconds` (ease-out or the default curve); `completion` runs once
    // the animation has ended, from the event loop, never inside this call.
    virtual void animateAlpha(double target, double seconds, bool easeOut,
                              std::function<void()> completion) = 0;
    // Levels are numbers: 21 above the dock at the bottom, 25 at the notch.
    virtual void setLevel(std::int64_t level) = 0;
    virtual bool hasShadow() const = 0;
    virtual void setHasShadow(bool shadow) = 0;
    virtual void invalidateShadow() = 0;
    virtual bool ignoresMouseEvents() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    virtual void setFrame(const platform::Rect& frame) = 0;
    virtual void setFrameOrigin(platform::Point origin) = 0;
    virtual void setContentSize(Size size) = 0;
    // Lays the content out and gives the size it fits in; none without content.
    virtual std::optional<Size> fittingSize() = 0;
    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;
    virtual void close() = 0;
    // Takes over `other`'s content, which is left without any.
    virtual void takeContent(IndicatorWindow& other) = 0;
};

// What the indicator controller needs of the desktop besides its window: new windows made with the
// creation settings, pointer monitors, the screen and workspace notifications, the screens, the window
// list and the frontmost application. Main thread only; handlers are called on the main thread.
class IndicatorDesktop {
public:
    using Token = std::uint64_t;

    virtual ~IndicatorDesktop() = default;

    // A window of 320 x 36 at the origin, clear, ignoring the mouse, not ordered in.
    virtual std::unique_ptr<IndicatorWindow> makeWindow() = 0;
    // Pointer moves and drags addressed to this app (local) or to others (global).
    virtual Token addLocalPointerMonitor(std::function<void()> handler) = 0;
    virtual Token addGlobalPointerMonitor(std::function<void()> handler) = 0;
    virtual void removePointerMonitor(Token token) = 0;
    // The screens were added, removed or changed; the active workspace changed.
    virtual Token observeScreenParameters(std::function<void()> handler) = 0;
    virtual Token observeActiveSpace(std::function<void()> handler) = 0;
    virtual void removeObserver(Token token) = 0;

    virtual platform::Screens& screens() = 0;
    virtual platform::WindowList& windows() = 0;
    virtual platform::RunningApplications& applications() = 0;
    // The frame of this app's window that asks the user to click in it (the first run's), which the
    // pill must not cover; none while no such window is up.
    virtual std::optional<platform::Rect> windowKeptClear() = 0;
};

} // namespace tamsel::app
