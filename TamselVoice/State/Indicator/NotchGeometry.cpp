/*
 * Tests a display's reported measurements one after another and derives the notch rectangles once
 * they all pass; the first failed test ends without a geometry. The camera gap comes first, and
 * the wings and the silhouette are built outwards from it.
 */
#include "TamselVoice/State/Indicator/NotchGeometry.h"

#include <cmath>
#include <initializer_list>

namespace tamsel::app {
namespace {

constexpr double notchMinimumHeight = 22;
constexpr double notchWingWidth = 48;
constexpr double notchBelowEdge = 2;

bool notchRectIsFinite(const platform::Rect& rect) {
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
           std::isfinite(rect.height);
}

} // namespace

std::optional<NotchGeometry> NotchGeometry::make(const platform::Rect& screenFrame, double safeTop,
                                                 const std::optional<platform::Rect>& leftArea,
                                                 const std::optional<platform::Rect>& rightArea) {
    if (!leftArea || !rightArea) {
        return std::nullopt;
    }
    const platform::Rect& left = *leftArea;
    const platform::Rect& right = *rightArea;
    if (!notchRectIsFinite(screenFrame) || !notchRectIsFinite(left) || !notchRectIsFinite(right) ||
        !std::isfinite(safeTop)) {
        return std::nullopt;
    }
    if (!(screenFrame.width > 0) || !(screenFrame.height > 0)) {
        return std::nullopt;
    }
    if (safeTop < notchMinimumHeight || safeTop >= screenFrame.height) {
        return std::nullopt;
    }
    // Together with the next check this keeps both wings, cut from these areas, on the screen.
    if (left.width < notchWingWidth || right.width < notchWingWidth) {
        return std::nullopt;
    }
    if (left.minX() < screenFrame.minX() || right.maxX() > screenFrame.maxX()) {
        return std::nullopt;
    }
    // Both areas must reach the screen's top and be as tall as the inset, each to within less than
    // a point.
    for (const platform::Rect* area : {&left, &right}) {
        if (!(std::abs(area->maxY() - screenFrame.maxY()) < 1) || !(std::abs(area->height - safeTop) < 1)) {
            return std::nullopt;
        }
    }
    // Touching areas leave no gap, so the camera's width stays above zero.
    if (!(left.maxX() < right.minX())) {
        return std::nullopt;
    }

    // A 1512 x 982 screen at the origin with inset 32 and areas ending at 662 and starting at 850
    // gives base 950, camera {662, 950, 188, 32} and silhouette {614, 948, 284, 34}.
    const double base = screenFrame.maxY() - safeTop;
    NotchGeometry geometry;
    geometry.camera = {left.maxX(), base, right.minX() - left.maxX(), safeTop};
    geometry.leftWing = {geometry.camera.minX() - notchWingWidth, base, notchWingWidth, safeTop};
    geometry.rightWing = {geometry.camera.maxX(), base, notchWingWidth, safeTop};
    geometry.silhouette = {geometry.leftWing.minX(), base - notchBelowEdge,
                           geometry.rightWing.maxX() - geometry.leftWing.minX(), safeTop + notchBelowEdge};
    geometry.panelFrame = geometry.silhouette.integral();
    return geometry;
}

// Subtracting from the silhouette's top flips y: with that top at 982, a rectangle whose top is
// 972 gets y 10.
platform::Rect NotchGeometry::local(const platform::Rect& screenRect) const {
    return {screenRect.minX() - silhouette.minX(), silhouette.maxY() - screenRect.maxY(), screenRect.width,
            screenRect.height};
}

} // namespace tamsel::app
