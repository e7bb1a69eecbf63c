/*
 * Draws a key symbol centred on a tinted rounded cap that is sized from the symbol's own text
 * metrics. The font set in the constructor serves both measuring and drawing, so the two agree.
 */
#include "TamselVoice/Views/Settings/Keycap.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"

namespace tamsel::app {

Keycap::Keycap(QString symbol, QWidget* parent) : QWidget(parent), symbol_(std::move(symbol)) {
    setFont(Fonts::system(12, QFont::DemiBold));
    setAccessibleName(symbol_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Keycap::sizeHint() const {
    const QFontMetricsF metrics(font());
    // An advance of 9 gives 17 and is raised to 22; an advance of 30 gives 38.
    const double width = std::max(22.0, metrics.horizontalAdvance(symbol_) + 8);
    const double height = std::max(20.0, metrics.height());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void Keycap::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ThemeEnvironment::appearance(this);
    QColor fill = Palette::t1.resolve(appearance);
    // Only the fill is made faint; the pen below resolves the colour again at its own opacity.
    fill.setAlphaF(0.08);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(shape, fill);
    painter.setPen(Palette::t1.resolve(appearance));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, symbol_);
}

} // namespace tamsel::app
