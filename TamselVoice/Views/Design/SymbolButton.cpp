/*
 * Measures and paints a button as one row of up to three parts, a symbol, the title and a trailing
 * symbol, from the values in its Look. sizeHint and paintEvent share symbolSide, the spacing and
 * the padding, and the paint centres its row by the hint's width, so a change to how one adds up
 * the row must be made in the other. In a narrow button the title is elided.
 */
#include "TamselVoice/Views/Design/SymbolButton.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Shapes.h"
#include "TamselVoice/Theme/Symbols.h"

namespace tamsel::app {

SymbolButton::SymbolButton(const QString& title, Look look, QWidget* parent)
    : QAbstractButton(parent), look_(std::move(look)) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    if (look_.height > 0) {
        setFixedHeight(look_.height);
    }
}

// The fill takes no part in sizeHint, so a repaint is enough; a new title font also needs a new
// layout.
void SymbolButton::setFill(std::optional<ThemeColor> fill) {
    look_.fill = fill;
    update();
}

void SymbolButton::setTitleFont(const QFont& font) {
    look_.font = font;
    updateGeometry();
    update();
}

// A size of 0 or less means the line height of the title font, so such symbols grow and shrink
// with setTitleFont.
double SymbolButton::symbolSide(double size) const {
    return size > 0 ? size : QFontMetricsF(look_.font).height();
}

QSize SymbolButton::sizeHint() const {
    const QFontMetricsF metrics(look_.font);
    double width = 0;
    int parts = 0;
    if (!look_.symbol.isEmpty()) {
        width += symbolSide(look_.symbolSize);
        ++parts;
    }
    if (!text().isEmpty()) {
        width += metrics.horizontalAdvance(text());
        ++parts;
    }
    if (!look_.trailingSymbol.isEmpty()) {
        width += symbolSide(look_.trailingSymbolSize);
        ++parts;
    }
    // Gaps count only between parts that are present: 16 + 50 + 10 with spacing 6 and no padding
    // gives 76 + 12 = 88. With no parts, max stops the count from becoming -1.
    width += look_.spacing * std::max(0, parts - 1) + look_.padding.left() + look_.padding.right();
    const double content = std::max({metrics.height(), symbolSide(look_.symbolSize)});
    const double height =
        look_.height > 0 ? look_.height : content + look_.padding.top() + look_.padding.bottom();
    // Rounded up, since a width of 71.2 cut to 71 would leave too little room and elide the title.
    return {int(std::ceil(width)), int(std::ceil(height))};
}

// The zero width lets a layout squeeze the button below its hint.
QSize SymbolButton::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.4);
    }
    const Appearance appearance = ThemeEnvironment::appearance(this);
    if (look_.fill) {
        painter.fillPath(roundedRectanglePath(QRectF(rect()), look_.radius), look_.fill->resolve(appearance));
    }
    const QColor ink = look_.colour.resolve(appearance);
    const QRectF inner = QRectF(rect()).adjusted(look_.padding.left(), look_.padding.top(),
                                                 -look_.padding.right(), -look_.padding.bottom());
    const QFontMetricsF metrics(look_.font);
    const double natural = sizeHint().width() - look_.padding.left() - look_.padding.right();
    // With 100 inside and a natural width of 60 the row starts 20 in. When the row is wider than
    // the button, max keeps it at the leading edge instead of starting outside it.
    double x = look_.centred ? inner.left() + std::max(0.0, (inner.width() - natural) / 2) : inner.left();
    const double middle = inner.center().y();
    const auto drawSymbol = [&](const QString& name, double size) {
        const double side = symbolSide(size);
        Symbols::draw(painter, name, QRectF(x, middle - side / 2, side, side), ink);
        // The lambda holds x by reference, so each part drawn moves the start of the next.
        x += side + look_.spacing;
    };
    if (!look_.symbol.isEmpty()) {
        drawSymbol(look_.symbol, look_.symbolSize);
    }
    if (!text().isEmpty()) {
        painter.setFont(look_.font);
        painter.setPen(ink);
        // A wide symbol can leave x past the right edge; the room is then 0, not negative.
        const double room = std::max(0.0, inner.right() - x);
        const QString shown = metrics.elidedText(text(), Qt::ElideRight, room);
        painter.drawText(QRectF(x, inner.top(), room, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         shown);
        // Advances by the elided text, so the trailing symbol follows what was really drawn.
        x += metrics.horizontalAdvance(shown) + look_.spacing;
    }
    if (!look_.trailingSymbol.isEmpty()) {
        drawSymbol(look_.trailingSymbol, look_.trailingSymbolSize);
    }
}

} // namespace tamsel::app
