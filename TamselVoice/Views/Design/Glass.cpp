/*
 * Fills shapes with the glass colours and draws two kinds of capsule button and a row of bars.
 * Each control measures itself in sizeHint with the fonts and figures its paint event uses, so the
 * two must change together. The buttons resolve their colours while painting, so a repaint is
 * enough to pick up another appearance. Setters store the new state and request a repaint, plus a
 * new layout where the size may differ.
 */
#include "TamselVoice/Views/Design/Glass.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPathStroker>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Shapes.h"
#include "TamselVoice/Theme/Symbols.h"

namespace tamsel::app {
namespace {

constexpr double kCapsuleHeight = 28;
constexpr double kCapsulePadding = 13;
constexpr double kSegmentSpacing = 7;

QFont capsuleFont(bool stage) {
    return Fonts::system(13, stage ? QFont::DemiBold : QFont::Medium);
}

QFont segmentFont(bool compact) {
    return Fonts::system(compact ? 12 : 13, QFont::DemiBold);
}

} // namespace

void paintGlass(QPainter& painter, const QPainterPath& shape, Appearance appearance) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, Palette::glass.resolve(appearance));
    // The hairline lies inside the outline: the stroke of the path, clipped to it, 0.5 wide.
    QPainterPathStroker stroker;
    // The stroke is centred on the outline, so 0.5 falls on either side and the intersection keeps
    // the inner half.
    stroker.setWidth(1.0);
    QPainterPath edge = stroker.createStroke(shape).intersected(shape);
    painter.fillPath(edge, Palette::glassEdge.resolve(appearance));
    painter.restore();
}

CapsuleButton::CapsuleButton(const QString& title, bool stage, QWidget* parent)
    : QAbstractButton(parent), stage_(stage) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
}

double CapsuleButton::drawnOpacity() const {
    // Tested before the pressed state, so a disabled button stays at 0.4 even if it is down.
    if (!isEnabled()) {
        return 0.4;
    }
    return isDown() ? 0.7 : 1.0;
}

QSize CapsuleButton::sizeHint() const {
    QFontMetricsF metrics(capsuleFont(stage_));
    // Rounded up so that a fractional text width is not cut: 61.3 of text plus 26 of padding gives
    // 88.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 2 * kCapsulePadding)),
                 int(kCapsuleHeight));
}

void CapsuleButton::paintEvent(QPaintEvent*) {
    Appearance appearance = ThemeEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to everything drawn afterwards, including the glass, since paintGlass saves and
    // restores the painter without resetting its opacity.
    painter.setOpacity(drawnOpacity());
    // The capsule keeps its height in a taller widget and is centred there: in one 40 high it
    // starts at 6.
    QRectF capsule(0, (height() - kCapsuleHeight) / 2, width(), kCapsuleHeight);
    QPainterPath shape = capsulePath(capsule);
    if (stage_) {
        painter.fillPath(shape, Palette::stage.resolve(appearance));
    } else {
        paintGlass(painter, shape, appearance);
    }
    painter.setFont(capsuleFont(stage_));
    painter.setPen(stage_ ? QColor(Qt::white) : Palette::t1.resolve(appearance));
    painter.drawText(capsule, Qt::AlignCenter, text());
}

GlassSegment::GlassSegment(bool compact, const QString& title, bool chosen, const QString& symbol,
                           QWidget* parent)
    : QAbstractButton(parent), compact_(compact), chosen_(chosen), symbol_(symbol) {
    setText(title);
    setAccessibleName(title);
    // A click does not alter the segment's look by itself. The chosen state lives in chosen_ and
    // changes only through setChosen.
    setCheckable(false);
}

void GlassSegment::setChosen(bool chosen) {
    chosen_ = chosen;
    update();
}

void GlassSegment::setIcon(QSizeF size, IconPainter paint) {
    drawnIconSize_ = size;
    drawnIcon_ = std::move(paint);
    // An icon can change the preferred width, so the layout is told too. setChosen needs only the
    // repaint, as the size does not depend on it.
    updateGeometry();
    update();
}

QSizeF GlassSegment::iconSize(double textHeight) const {
    // A drawn icon wins over the symbol, and setting an empty painter brings the symbol back.
    if (drawnIcon_) {
        return drawnIconSize_;
    }
    return Symbols::has(symbol_) ? QSizeF(textHeight, textHeight) : QSizeF();
}

QSize GlassSegment::sizeHint() const {
    QFontMetricsF metrics(segmentFont(compact_));
    double iconWidth = iconSize(metrics.height()).width();
    // A missing icon comes back as a default QSizeF, whose width is -1, hence the test for a
    // positive width. The gap counts only beside an icon: a width of 16 becomes 23, and -1 becomes
    // 0.
    iconWidth = iconWidth > 0 ? iconWidth + kSegmentSpacing : 0;
    double padding = compact_ ? 10 : 12;
    return QSize(int(std::ceil(iconWidth + metrics.horizontalAdvance(text()) + 2 * padding)),
                 compact_ ? 26 : 28);
}

void GlassSegment::paintEvent(QPaintEvent*) {
    Appearance appearance = ThemeEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double segmentHeight = compact_ ? 26 : 28;
    QRectF capsule(0, (height() - segmentHeight) / 2, width(), segmentHeight);
    if (chosen_) {
        painter.fillPath(capsulePath(capsule), Palette::segment.resolve(appearance));
    }
    QColor ink = (chosen_ ? Palette::t1 : Palette::t2).resolve(appearance);
    QFont font = segmentFont(compact_);
    QFontMetricsF metrics(font);
    QSizeF icon = iconSize(metrics.height());
    double contentWidth =
        (icon.width() > 0 ? icon.width() + kSegmentSpacing : 0) + metrics.horizontalAdvance(text());
    // Icon, gap and title are centred as one block: content 73 wide in a widget 120 wide starts at
    // 23.5. Content wider than the widget gives a negative start and overhangs both edges equally.
    double x = (width() - contentWidth) / 2;
    if (icon.width() > 0) {
        QRectF box(QPointF(x, capsule.center().y() - icon.height() / 2), icon);
        if (drawnIcon_) {
            drawnIcon_(painter, box, ink);
        } else {
            Symbols::draw(painter, symbol_, box, ink);
        }
        x += icon.width() + kSegmentSpacing;
    }
    // Set after the icon, because the icon's painter function draws with this same painter and may
    // leave another font or pen on it.
    painter.setFont(font);
    painter.setPen(ink);
    // The text box runs to the widget's right edge rather than ending at the measured width, which
    // leaves slack for rounding in the metrics.
    painter.drawText(QRectF(x, capsule.top(), width() - x, segmentHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

BarsGlyph::BarsGlyph(std::vector<double> heights, QColor color, QWidget* parent)
    : QWidget(parent), heights_(std::move(heights)), color_(color) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void BarsGlyph::setHeights(std::vector<double> heights) {
    heights_ = std::move(heights);
    updateGeometry();
    update();
}

QSizeF BarsGlyph::size(const std::vector<double>& heights) {
    // max_element on an empty range returns its end, which must not be dereferenced.
    if (heights.empty()) {
        return QSizeF(0, 0);
    }
    double tallest = *std::max_element(heights.begin(), heights.end());
    // Each bar takes 4 with its gap, and the last has no gap after it: five bars are 5 * 4 - 2 =
    // 18 wide.
    return QSizeF(double(heights.size()) * 4 - 2, tallest);
}

QSize BarsGlyph::sizeHint() const {
    QSizeF natural = size(heights_);
    return QSize(int(natural.width()), int(std::ceil(natural.height())));
}

void BarsGlyph::paint(QPainter& painter, const QRectF& box, const std::vector<double>& heights,
                      QColor color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    double x = box.left();
    for (double barHeight : heights) {
        // Every bar is centred on the middle line by itself: in a box 20 high, a bar of 12 runs
        // from 4 to 16.
        painter.fillPath(capsulePath(QRectF(x, box.center().y() - barHeight / 2, 2, barHeight)), color);
        x += 4;
    }
    painter.restore();
}

void BarsGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), heights_, color_);
}

} // namespace tamsel::app
