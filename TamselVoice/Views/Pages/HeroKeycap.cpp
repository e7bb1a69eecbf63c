/*
 * Paints a keycap with a shortcut or a free text as its legend. setShortcut() and setLegend() each
 * clear the other's value, so one source at most is set, and keyText() turns it into both the
 * accessible name and the drawn text. paintEvent() works from back to front: shadow, face, lower
 * edge, legend. The fn key alone has its own drawing, with a globe.
 */
#include "TamselVoice/Views/Pages/HeroKeycap.h"

#include <algorithm>
#include <utility>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Symbols.h"

namespace tamsel::app {

namespace {

QColor grey(double white, double alpha = 1) {
    QColor colour = QColor::fromRgbF(float(white), float(white), float(white));
    colour.setAlphaF(float(alpha));
    return colour;
}

// A soft shadow: the shape filled again and again, each wider and fainter, offset downward.
void paintShadow(QPainter& painter, const QRectF& cap, double radius) {
    constexpr int steps = 8;
    painter.save();
    painter.setPen(Qt::NoPen);
    // Each pass has the same alpha, 0.2 / 8 = 0.025; the fade comes from the overlap. Beside the
    // shifted cap all eight shapes add up to about 0.18, while at the outer rim just the widest
    // one is left.
    for (int step = steps; step >= 1; --step) {
        const double spread = step;
        QPainterPath shape;
        shape.addRoundedRect(cap.translated(0, 4).adjusted(-spread, -spread, spread, spread), radius + spread,
                             radius + spread);
        painter.setBrush(grey(0, 0.2 / steps));
        painter.drawPath(shape);
    }
    painter.restore();
}

} // namespace

// Unscaled, with shadowMargin on each side of the cap as room for the shadow.
HeroKeycap::HeroKeycap(std::optional<Shortcut> shortcut, double size, QWidget* parent)
    : HeroKeycap(std::move(shortcut), size, 1, size + 2 * shadowMargin, parent) {}

HeroKeycap::HeroKeycap(std::optional<Shortcut> shortcut, double size, double scale, double frame,
                       QWidget* parent)
    : QWidget(parent), size_(size), scale_(scale) {
    setObjectName("hero-keycap");
    // The widget's size comes from `frame` alone, so `scale` changes the drawing but not the
    // layout around it. Fractions are cut off: 100.6 gives 100.
    setFixedSize(int(frame), int(frame));
    setShortcut(std::move(shortcut));
}

void HeroKeycap::setShortcut(std::optional<Shortcut> shortcut) {
    shortcut_ = std::move(shortcut);
    legend_.clear();
    setAccessibleName(keyText());
    update();
}

void HeroKeycap::setLegend(const QString& legend) {
    // Needed for the legend to show, since keyText() prefers a shortcut.
    shortcut_.reset();
    legend_ = legend;
    setAccessibleName(keyText());
    update();
}

void HeroKeycap::setOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

bool HeroKeycap::drawsFnKey() const {
    return shortcut_ && *shortcut_ == Shortcut::fn();
}

QString HeroKeycap::keyText() const {
    if (drawsFnKey()) {
        return "fn";
    }
    return shortcut_ ? QString::fromStdString(shortcut_->text()) : legend_;
}

void HeroKeycap::paintEvent(QPaintEvent* /*event*/) {
    const bool dark = ThemeEnvironment::appearance(this) == Appearance::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    // The origin moves to the middle before scaling, so the cap grows about its centre. A size of
    // 80 spans -40 to 40, and a scale of 1.5 draws it 120 wide.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale_, scale_);
    const QRectF cap(-size_ / 2, -size_ / 2, size_, size_);
    constexpr double radius = 16;
    paintShadow(painter, cap, radius);

    QPainterPath shape;
    shape.addRoundedRect(cap, radius, radius);
    painter.save();
    // The clip cuts the face and the 3-unit lower edge to the rounded corners; restore() lifts it
    // before the legend is drawn.
    painter.setClipPath(shape);
    QLinearGradient face(cap.topLeft(), cap.bottomLeft());
    face.setColorAt(0, dark ? grey(0.32) : grey(1));
    face.setColorAt(1, dark ? grey(0.22) : grey(0.91));
    painter.fillRect(cap, face);
    painter.fillRect(QRectF(cap.left(), cap.bottom() - 3, cap.width(), 3), dark ? grey(0.12) : grey(0.78));
    painter.restore();

    const QColor legend = dark ? grey(1, 0.92) : grey(0.25);
    if (drawsFnKey()) {
        constexpr double inset = 12;
        const QFont font = Fonts::system(17, QFont::Medium);
        painter.setFont(font);
        painter.setPen(legend);
        const QRectF corner = cap.adjusted(inset, inset, -inset, -inset);
        painter.drawText(corner, Qt::AlignRight | Qt::AlignTop, "fn");
        constexpr double globe = 22;
        Symbols::draw(painter, "globe", QRectF(corner.left(), corner.bottom() - globe, globe, globe), legend);
        // Leaves here because keyText() also gives "fn", which would be drawn a second time in the
        // middle.
        return;
    }
    const QString text = keyText();
    if (text.isEmpty()) {
        return;
    }
    // One line, shrunk to fit the cap's inner width, down to half size.
    constexpr double inset = 10;
    constexpr double pointSize = 17;
    const QRectF room = cap.adjusted(inset, inset, -inset, -inset);
    QFont font = Fonts::system(pointSize, QFont::Medium);
    const double advance = QFontMetricsF(font).horizontalAdvance(text);
    // For a cap of 64 the room is 44 wide. A text of 55 gets 17 * 44 / 55 = 13.6 points; one of
    // 110 would get 6.8 and is held at 8.5.
    if (advance > room.width()) {
        font = Fonts::system(std::max(pointSize / 2, pointSize * room.width() / advance), QFont::Medium);
    }
    painter.setFont(font);
    painter.setPen(legend);
    painter.drawText(room, Qt::AlignCenter | Qt::TextSingleLine, text);
}

} // namespace tamsel::app
