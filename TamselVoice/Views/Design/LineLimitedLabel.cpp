/*
 * Breaks plain text into lines for a width and cuts it with an ellipsis once the line limit is
 * reached. drawnLines is the one place where lines are made: heightForWidth counts them and
 * paintEvent draws them at the same lineHeight, so the measured height fits what is painted.
 * Nothing is cached, so text and font changes take effect at the next call.
 */
#include "TamselVoice/Views/Design/LineLimitedLabel.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace tamsel::app {

LineLimitedLabel::LineLimitedLabel(int lineLimit, QWidget* parent) : QLabel(parent), lineLimit_(lineLimit) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts consult heightForWidth only when the size policy announces it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

double LineLimitedLabel::lineHeight() const {
    // Rounded up to whole pixels: a spacing of 16.3 becomes 17 for both measuring and drawing.
    return std::ceil(QFontMetricsF(font()).lineSpacing());
}

QStringList LineLimitedLabel::drawnLines(double width) const {
    QStringList lines;
    const QString whole = text();
    if (whole.isEmpty() || width <= 0) {
        return lines;
    }
    QTextLayout layout(whole, font());
    QTextOption option;
    // A word longer than the line is broken inside rather than left to overflow.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString piece = whole.mid(line.textStart(), line.textLength());
        // With a limit of 2, this holds at the second line, when one is already stored. A limit of
        // 0 or less never cuts the text.
        if (lineLimit_ > 0 && lines.size() == lineLimit_ - 1) {
            if (line.textStart() + line.textLength() < whole.size()) {
                // The rest of the text goes on the last line, cut with an ellipsis.
                piece = QFontMetricsF(font()).elidedText(whole.mid(line.textStart()).simplified(),
                                                         Qt::ElideRight, width);
                // The ellipsis follows the last word directly, not the space after it.
                const QChar ellipsis(0x2026);
                // Collapsing the whitespace can make the rest fit after all, and then there is no
                // ellipsis to tidy.
                if (piece.endsWith(ellipsis)) {
                    piece = piece.chopped(1).trimmed() + ellipsis;
                }
            }
            lines.append(piece.trimmed());
            break;
        }
        lines.append(piece.trimmed());
    }
    layout.endLayout();
    return lines;
}

int LineLimitedLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const double inner = width - margins.left() - margins.right();
    // Empty text still takes the height of one line. Three lines of 17 with margins of 2 above and
    // below give 55.
    const auto lines = std::max<qsizetype>(1, drawnLines(inner).size());
    const int height = int(std::ceil(double(lines) * lineHeight())) + margins.top() + margins.bottom();
    return std::max(height, minimumHeight());
}

QSize LineLimitedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int width =
        int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}

QSize LineLimitedLabel::minimumSizeHint() const {
    // The zero width lets a layout squeeze the label; the height is the one at the preferred
    // width, not at the squeezed one.
    return QSize(0, heightForWidth(sizeHint().width()));
}

void LineLimitedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    const QFontMetricsF metrics(font());
    double y = area.top();
    for (const QString& line : drawnLines(area.width())) {
        // drawText at a point places the baseline there, so the ascent is added to the line's top.
        painter.drawText(QPointF(area.left(), y + metrics.ascent()), line);
        y += lineHeight();
    }
}

} // namespace tamsel::app
