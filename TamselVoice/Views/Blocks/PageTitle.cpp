#include "TamselVoice/Views/Blocks/PageTitle.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QTextLayout>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Design/PaintedWords.h"

namespace tamsel::app {
namespace {

constexpr double pageTitleTracking = -0.64;

double pageTitleLineHeight() {
    return std::ceil(QFontMetricsF(PageTitle::titleFont()).lineSpacing());
}

} // namespace

QFont PageTitle::titleFont() {
    QFont font = Fonts::system(38, QFont::Normal, Fonts::Design::serif);
    font.setLetterSpacing(QFont::AbsoluteSpacing, pageTitleTracking);
    return font;
}

PageTitle::PageTitle(const QString& title, platform::Date date, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(title);
    setFont(titleFont());
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMaximumWidth(int(widthLimit));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    PaintedWords::apply(this, date, false);
}

void PageTitle::styleField(QLineEdit* field, platform::Date date) {
    field->setFont(titleFont());
    field->setFrame(false);
    field->setMaximumWidth(int(widthLimit));
    field->setContentsMargins(0, int(spaceAbove), 0, 0);
    PaintedWords::apply(field, date, false);
}

QStringList PageTitle::drawnLines(double width) const {
    QStringList lines;
    QString whole = text();
    if (whole.isEmpty() || width <= 0) {
        return lines;
    }
    QTextLayout layout(whole, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int index = 0; index < lineLimit; ++index) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        QString piece = whole.mid(line.textStart(), line.textLength());
        bool last = index == lineLimit - 1;
        if (last && line.textStart() + line.textLength() < whole.size()) {
            // The rest of the title goes on the last line, cut with an ellipsis.
            piece = QFontMetricsF(font()).elidedText(whole.mid(line.textStart()), Qt::ElideRight, width);
        }
        lines.append(piece.trimmed());
    }
    layout.endLayout();
    return lines;
}

int PageTitle::heightForWidth(int width) const {
    auto lines = std::max<qsizetype>(1, drawnLines(width).size());
    return int(spaceAbove + double(lines) * pageTitleLineHeight());
}

QSize PageTitle::sizeHint() const {
    double natural = std::ceil(QFontMetricsF(font()).horizontalAdvance(text()));
    int width = int(std::min(natural, widthLimit));
    return QSize(width, heightForWidth(width));
}

QSize PageTitle::minimumSizeHint() const {
    return QSize(0, heightForWidth(int(widthLimit)));
}

void PageTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    double lineHeight = pageTitleLineHeight();
    double y = spaceAbove;
    QFontMetricsF metrics(font());
    for (const QString& line : drawnLines(width())) {
        painter.drawText(QPointF(0, y + metrics.ascent()), line);
        y += lineHeight;
    }
}

} // namespace tamsel::app
