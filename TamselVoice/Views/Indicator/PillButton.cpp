/*
 * Measures and paints a capsule button with a custom look, while QAbstractButton handles the
 * presses. sizeHint and paintEvent work out the content width separately from the same font and
 * constants, so a change to one must be made in the other, or the title loses its padding. A click
 * runs the stored action.
 */
#include "TamselVoice/Views/Indicator/PillButton.h"

#include <cmath>
#include <utility>

#include <QFontMetricsF>
#include <QPainter>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Shapes.h"

namespace tamsel::app {
namespace {

constexpr double kPillButtonHeight = 24;
constexpr double kPillButtonPadding = 12;
constexpr double kPillButtonSquare = 7;
constexpr double kPillButtonSquareRadius = 2;
constexpr double kPillButtonSpacing = 5;

QFont pillButtonFont() {
    return Fonts::system(13, QFont::Medium);
}

} // namespace

PillButton::PillButton(const QString& title, Style style, bool leadingSquare, std::function<void()> action,
                       QWidget* parent)
    : QAbstractButton(parent), style_(style), leadingSquare_(leadingSquare), action_(std::move(action)) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a button bound to no action ignores the click.
        if (action_) {
            action_();
        }
    });
}

QSize PillButton::sizeHint() const {
    QFontMetricsF metrics(pillButtonFont());
    double label = metrics.horizontalAdvance(text());
    if (leadingSquare_) {
        label += kPillButtonSquare + kPillButtonSpacing;
    }
    // A title 30.4 wide with the square gives 30.4 + 12 + 24 = 66.4, rounded up to 67 so the
    // padding is not cut.
    return QSize(int(std::ceil(label + 2 * kPillButtonPadding)), int(kPillButtonHeight));
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred vertically, so the capsule stays 24 high if the widget is made taller.
    QRectF capsule(0, (height() - kPillButtonHeight) / 2, width(), kPillButtonHeight);
    bool primary = style_ == Style::primary;
    painter.fillPath(capsulePath(capsule), primary ? QColor(Qt::white) : QColor(255, 255, 255, 36));

    QFont font = pillButtonFont();
    QFontMetricsF metrics(font);
    double titleWidth = metrics.horizontalAdvance(text());
    double contentWidth = titleWidth + (leadingSquare_ ? kPillButtonSquare + kPillButtonSpacing : 0);
    double x = (width() - contentWidth) / 2;
    if (leadingSquare_) {
        QRectF square(x, capsule.center().y() - kPillButtonSquare / 2, kPillButtonSquare, kPillButtonSquare);
        painter.fillPath(roundedRectanglePath(square, kPillButtonSquareRadius), QColor(Qt::white));
        x += kPillButtonSquare + kPillButtonSpacing;
    }
    painter.setFont(font);
    painter.setPen(primary ? QColor(Qt::black) : QColor(Qt::white));
    // The extra 1 gives the text box slack, so rounding of the measured width does not clip the
    // last glyph.
    painter.drawText(QRectF(x, capsule.top(), titleWidth + 1, capsule.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace tamsel::app
