#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace tamsel::app {

// The app's own small symbols (Resources/Symbols), drawn by name into a square and tinted with one
// colour. A name without a symbol draws nothing.
struct Symbols {
    static bool has(const QString& name);
    // Returns false when nothing was drawn.
    static bool draw(QPainter& painter, const QString& name, const QRectF& square, const QColor& tint);
};

} // namespace tamsel::app
