/*
 * A paint first asks drawnAlike whether the label's present settings fit the single-line path; if
 * they don't, QLabel paints. Otherwise the text is shaped again when the text or font differs from
 * the pair it was last shaped for, and the kept glyphs are drawn.
 */
#include "TamselVoice/Views/Design/StaticTextLabel.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tamsel::app {

StaticTextLabel::StaticTextLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    shaped_.setTextFormat(Qt::PlainText);
}

// A negative indent, QLabel's default, adds no space when the frame width is 0, so it passes here
// along with 0.
bool StaticTextLabel::drawnAlike() const {
    return textFormat() == Qt::PlainText && !wordWrap() && isEnabled() && margin() == 0 && indent() <= 0 &&
           frameWidth() == 0 && alignment() == (Qt::AlignLeft | Qt::AlignVCenter) &&
           layoutDirection() == Qt::LeftToRight && !text().contains(QLatin1Char('\n'));
}

void StaticTextLabel::paintEvent(QPaintEvent* event) {
    if (!drawnAlike()) {
        QLabel::paintEvent(event);
        return;
    }
    // Compared at paint time because setText and setFont are not virtual and cannot be overridden
    // to mark the glyphs stale.
    if (text() != shapedText_ || font() != shapedFont_) {
        shapedText_ = text();
        shapedFont_ = font();
        shaped_.setText(shapedText_);
        shaped_.prepare(QTransform(), shapedFont_);
    }
    QPainter painter(this);
    painter.setFont(shapedFont_);
    painter.setPen(palette().color(foregroundRole()));
    // Centred in the height as QLabel centres its line.
    const QRectF area = contentsRect();
    const double top = area.top() + (area.height() - QFontMetricsF(shapedFont_).height()) / 2;
    painter.drawStaticText(QPointF(area.left(), top), shaped_);
}

} // namespace tamsel::app
