#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Foundation/Geometry.h"
#include "Platform/WindowServer/Screens.h"
#include "Platform/WindowServer/WindowList.h"

namespace tamsel::app {

// Two coordinate systems meet here: "ak" (origin at the primary screen's bottom left, y up), which the
// indicator works in, and "cg", the window list's (origin at the primary screen's top left, y down).

// A screen that plays a role for the panel: "p" the panel's screen, "m" the main screen, "l" the display
// the indicator is latched to, in that order.
struct ScreenSample {
    std::optional<std::uint32_t> id;
    platform::Rect frame; // ak
    std::string roles;

    friend bool operator==(const ScreenSample&, const ScreenSample&) = default;
};

// The drawing layer behind the panel's content: bounds, position in its parent, anchor in unit
// coordinates, opacity, hidden flag and 4x4 transform (m11 to m44, row by row).
struct LayerSample {
    using Transform = std::array<double, 16>;
    static constexpr Transform identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    platform::Rect bounds;
    platform::Point position;
    platform::Point anchorPoint{0.5, 0.5};
    float opacity = 1;
    bool isHidden = false;
    Transform transform = identity;

    friend bool operator==(const LayerSample&, const LayerSample&) = default;
};

// The frontmost window in front of the panel that reports a layer and an alpha.
struct FrontWindow {
    std::int64_t level = 0;
    double alpha = 0;
    platform::Rect bounds; // cg

    friend bool operator==(const FrontWindow&, const FrontWindow&) = default;
};

// Where the panel stands in the window list.
class WindowOrder {
public:
    // `frontCount` windows listed in front of the panel overlap its frame.
    struct Present {
        std::int64_t frontCount = 0;
        std::optional<FrontWindow> first;
        friend bool operator==(const Present&, const Present&) = default;
    };
    // The list was not obtained.
    struct Unavailable {
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };
    // The list does not hold the panel (or is empty).
    struct PanelMissing {
        friend bool operator==(const PanelMissing&, const PanelMissing&) = default;
    };
    using Value = std::variant<Present, Unavailable, PanelMissing>;

    template <typename Case>
    requires std::is_constructible_v<Value, Case> WindowOrder(Case value) : value_(std::move(value)) {}

    // Places the panel, by its window number and cg frame, in a list given front to back. Pure.
    static WindowOrder read(const std::optional<std::vector<platform::WindowInfo>>& windows,
                            std::int64_t windowNumber, const platform::Rect& frame);

    const Value& value() const { return value_; }
    template <class T> const T* get() const { return std::get_if<T>(&value_); }

    friend bool operator==(const WindowOrder&, const WindowOrder&) = default;

private:
    Value value_;
};

// What the indicator's panel reports about itself, as its window and view toolkit knows it. Main thread.
class IndicatorPanel {
public:
    struct Application {
        bool hidden = false;
        bool active = false;
        // 0 regular, 1 accessory, 2 prohibited.
        std::int64_t activationPolicy = 0;
    };
    struct ContentView {
        platform::Rect frame; // in the panel's own coordinates
        bool hidden = false;
        double alpha = 1;
        std::optional<LayerSample> layer;
        // The values on screen while an animation runs, where the toolkit keeps such a copy.
        std::optional<LayerSample> presentation;
    };

    virtual ~IndicatorPanel() = default;

    virtual std::int64_t windowNumber() const = 0;
    virtual bool isVisible() const = 0;
    virtual double alpha() const = 0;
    virtual std::int64_t level() const = 0;
    virtual platform::Rect frame() const = 0; // ak
    // At least part of the panel is exposed.
    virtual bool occlusionVisible() const = 0;
    virtual bool onActiveSpace() const = 0;
    virtual double backingScale() const = 0;
    // The screen the panel is on.
    virtual std::optional<platform::ScreenInfo> screen() const = 0;
    virtual std::optional<ContentView> contentView() const = 0;
    virtual std::optional<Application> application() const = 0;
};

// What the window system believes about the indicator panel at one moment.
struct PanelSample {
    std::int64_t windowNumber = 0;
    bool isVisible = false;
    double alpha = 0;
    std::int64_t level = 0;
    platform::Rect frame; // ak
    bool occlusionVisible = false;
    bool onActiveSpace = false;
    double backingScale = 0;
    // One to three entries, each screen once with all its roles.
    std::vector<ScreenSample> screens;
    std::int64_t screenCount = 0;
    bool appHidden = false;
    bool appActive = false;
    // -1 without an application object.
    std::int64_t activationPolicy = -1;
    std::optional<platform::Rect> contentFrame;
    std::optional<bool> contentHidden;
    std::optional<double> contentAlpha;
    std::optional<LayerSample> layer;
    std::optional<LayerSample> presentation;
    WindowOrder order = WindowOrder::Unavailable{};

    // Reads the panel, the screens that play a role for it (`latched` names the display the indicator is
    // latched to), its content and the window list. Main thread only; only reads.
    static PanelSample read(const IndicatorPanel& panel, std::optional<std::uint32_t> latched,
                            platform::Screens& screens, platform::WindowList& windows);

    friend bool operator==(const PanelSample&, const PanelSample&) = default;
};

} // namespace tamsel::app
