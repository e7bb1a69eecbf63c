#pragma once

#include <QPainterPath>
#include <QRectF>

namespace tamsel::app {

// Continuous corners are drawn as plain rounded rectangles; a capsule is one whose corner radius is
// half its shorter side.
QPainterPath roundedRectanglePath(const QRectF& rect, double radius);
QPainterPath capsulePath(const QRectF& rect);

} // namespace tamsel::app
