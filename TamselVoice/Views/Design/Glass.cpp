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
    if (!isEnabled()) {
        return 0.4;
    }
    return isDown() ? 0.7 : 1.0;
}

QSize CapsuleButton::sizeHint() const {
    QFontMetricsF metrics(capsuleFont(stage_));
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 2 * kCapsulePadding)),
                 int(kCapsuleHeight));
}

void CapsuleButton::paintEvent(QPaintEvent*) {
    Appearance appearance = ThemeEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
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
    setCheckable(false);
}

void GlassSegment::setChosen(bool chosen) {
    chosen_ = chosen;
    update();
}

QSize GlassSegment::sizeHint() const {
    QFontMetricsF metrics(segmentFont(compact_));
    double iconWidth = Symbols::has(symbol_) ? metrics.height() + kSegmentSpacing : 0;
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
    double iconSide = Symbols::has(symbol_) ? metrics.height() : 0;
    double contentWidth = (iconSide > 0 ? iconSide + kSegmentSpacing : 0) + metrics.horizontalAdvance(text());
    double x = (width() - contentWidth) / 2;
    if (iconSide > 0) {
        Symbols::draw(painter, symbol_, QRectF(x, capsule.center().y() - iconSide / 2, iconSide, iconSide),
                      ink);
        x += iconSide + kSegmentSpacing;
    }
    painter.setFont(font);
    painter.setPen(ink);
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

QSize BarsGlyph::sizeHint() const {
    if (heights_.empty()) {
        return QSize(0, 0);
    }
    double tallest = *std::max_element(heights_.begin(), heights_.end());
    return QSize(int(heights_.size() * 4 - 2), int(std::ceil(tallest)));
}

void BarsGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double x = 0;
    for (double barHeight : heights_) {
        painter.fillPath(capsulePath(QRectF(x, (height() - barHeight) / 2, 2, barHeight)), color_);
        x += 4;
    }
}

} // namespace tamsel::app
