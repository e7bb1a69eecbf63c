/*
 * Rectangle arithmetic built on the four edge functions, which accept negative sizes; the other
 * operations test for the null rectangle first, because its infinite origin would otherwise leak
 * into their results.
 */
#include "Platform/Foundation/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

Rect Rect::null() {
    const double infinity = std::numeric_limits<double>::infinity();
    return {infinity, infinity, 0, 0};
}

bool Rect::isNull() const {
    // One infinite coordinate of either sign is enough, so null rectangles can differ in their
    // fields; equality therefore compares nullness before numbers.
    return std::isinf(x) || std::isinf(y);
}

double Rect::minX() const {
    return width < 0 ? x + width : x;
}
double Rect::maxX() const {
    return width < 0 ? x : x + width;
}
double Rect::minY() const {
    return height < 0 ? y + height : y;
}
double Rect::maxY() const {
    return height < 0 ? y : y + height;
}

Rect Rect::standardized() const {
    if (isNull()) {
        return null();
    }
    return {minX(), minY(), std::abs(width), std::abs(height)};
}

Rect Rect::intersection(const Rect& other) const {
    // std::max and std::min return their first argument when the second is NaN, so a NaN edge
    // could vanish unnoticed; the sums carry a NaN from whichever field holds it.
    if (isNull() || other.isNull() || std::isnan(x + y + width + height) ||
        std::isnan(other.x + other.y + other.width + other.height)) {
        return null();
    }
    const double left = std::max(minX(), other.minX());
    const double right = std::min(maxX(), other.maxX());
    const double bottom = std::max(minY(), other.minY());
    const double top = std::min(maxY(), other.maxY());
    // Spans 0 to 10 and 10 to 20 give left and right both 10, which counts as no overlap.
    if (!(left < right) || !(bottom < top)) {
        return null();
    }
    return {left, bottom, right - left, top - bottom};
}

bool Rect::intersects(const Rect& other) const {
    return !intersection(other).isNull();
}

Rect Rect::integral() const {
    if (isNull()) {
        return null();
    }
    // The size comes from the rounded edges, not the rounded width: x 0.5 with width 1 ends at 1.5
    // and becomes x 0 with width 2.
    const double left = std::floor(minX());
    const double bottom = std::floor(minY());
    return {left, bottom, std::ceil(maxX()) - left, std::ceil(maxY()) - bottom};
}

bool Rect::contains(Point point) const {
    return !isNull() && point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
}

bool operator==(const Rect& left, const Rect& right) {
    if (left.isNull() || right.isNull()) {
        return left.isNull() && right.isNull();
    }
    return left.x == right.x && left.y == right.y && left.width == right.width && left.height == right.height;
}

bool mouseInRect(Point point, const Rect& rect) {
    return !rect.isNull() && point.x >= rect.minX() && point.x < rect.maxX() && point.y > rect.minY() &&
           point.y <= rect.maxY();
}

} // namespace platform
