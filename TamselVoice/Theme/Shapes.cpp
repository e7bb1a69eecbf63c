/*
 * Builds rounded outlines, holding the corner radius to half the shorter side.
 */
#include "TamselVoice/Theme/Shapes.h"

#include <algorithm>

namespace tamsel::app {

QPainterPath roundedRectanglePath(const QRectF& rect, double radius) {
    QPainterPath path;
    double limit = std::min(rect.width(), rect.height()) / 2;
    // A radius of 30 on a 100 by 20 box becomes 10.
    double corner = std::clamp(radius, 0.0, limit);
    path.addRoundedRect(rect, corner, corner);
    return path;
}

QPainterPath capsulePath(const QRectF& rect) {
    return roundedRectanglePath(rect, std::min(rect.width(), rect.height()) / 2);
}

} // namespace tamsel::app
