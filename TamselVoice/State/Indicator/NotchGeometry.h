#pragma once

#include <optional>
#include <variant>

#include "Platform/Foundation/Geometry.h"

namespace tamsel::app {

// The rectangles of a display's camera notch that the notch indicator is laid out in, in global screen
// coordinates (origin at the primary screen's bottom left, y up).
struct NotchGeometry {
    // The hosting panel's frame: the silhouette grown to whole points.
    platform::Rect panelFrame;
    // The gap between the two menu-bar areas, full notch height.
    platform::Rect camera;
    // 48-point strips directly left and right of the camera.
    platform::Rect leftWing;
    platform::Rect rightWing;
    // Wings and camera, from 2 points below the notch up to the top of the screen.
    platform::Rect silhouette;

    // The geometry of a display with a usable notch, from its frame, its top inset and the menu-bar areas
    // beside the camera; nothing when any number is not finite or the areas do not describe a notch.
    static std::optional<NotchGeometry> make(const platform::Rect& screenFrame, double safeTop,
                                             const std::optional<platform::Rect>& leftArea,
                                             const std::optional<platform::Rect>& rightArea);

    // A screen rectangle in the panel's own coordinates: relative to the silhouette, y growing downwards.
    platform::Rect local(const platform::Rect& screenRect) const;

    friend bool operator==(const NotchGeometry&, const NotchGeometry&) = default;
};

// Where the indicator is drawn: grown out of the notch, or as the pill at the bottom of the screen.
class IndicatorPlacement {
public:
    struct Notch {
        NotchGeometry geometry;
        friend bool operator==(const Notch&, const Notch&) = default;
    };
    struct Bottom {
        friend bool operator==(const Bottom&, const Bottom&) = default;
    };
    using Value = std::variant<Notch, Bottom>;

    static IndicatorPlacement notch(NotchGeometry geometry) { return IndicatorPlacement(Notch{geometry}); }
    static IndicatorPlacement bottom() { return IndicatorPlacement(Bottom{}); }

    const Value& value() const { return value_; }
    const NotchGeometry* notchGeometry() const {
        const auto* notch = std::get_if<Notch>(&value_);
        return notch == nullptr ? nullptr : &notch->geometry;
    }

    friend bool operator==(const IndicatorPlacement&, const IndicatorPlacement&) = default;

private:
    explicit IndicatorPlacement(Value value) : value_(value) {}

    Value value_;
};

} // namespace tamsel::app
