/*
 * Draws an empty page's picture, sets it above a title and a paragraph, and separately draws a
 * hairline rule. The two named drawings are vector paths stroked through one helper, which gives
 * them the same line weight and caps. TeachingArt::paint is static and works on any painter; the
 * widget's own paintEvent adds the symbol name and the colour. The picture and the rule resolve
 * their colours at each paint, while the labels take theirs once, when the block is built.
 */
#include "TamselVoice/Views/Design/TeachingEmpty.h"

#include <array>

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Shapes.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Design/SpacedText.h"

namespace tamsel::app {
namespace {

// The drawings below use these units directly with no scaling, so another size here would crop
// them or leave space, not resize them.
constexpr QSize kTeachingArtSize(150, 92);

void strokeTeachingPath(QPainter& painter, const QPainterPath& path, const QColor& ink, bool dashed = false) {
    QPen pen(ink, 1.25, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (dashed) {
        // Qt's dashes are in line widths.
        pen.setDashPattern({3 / 1.25, 4 / 1.25});
    }
    painter.strokePath(path, pen);
}

QPainterPath teachingLine(QPointF from, QPointF to) {
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

void paintDictationArt(QPainter& painter, const QColor& ink) {
    // Each row is the x, y, width and height of an arc that bulges to the right. The arcs share
    // the middle y 46 (34 + 12, 28 + 18, 22 + 24), so a change to a height needs a matching change
    // to its y. The curve reaches three quarters of the width: 8.25 for 11.
    for (auto [x, y, w, h] : {std::array{18.0, 34.0, 5.0, 24.0}, std::array{27.0, 28.0, 8.0, 36.0},
                              std::array{36.0, 22.0, 11.0, 48.0}}) {
        QPainterPath arc(QPointF(x, y));
        arc.cubicTo(QPointF(x + w, y + h * 0.25), QPointF(x + w, y + h * 0.75), QPointF(x, y + h));
        strokeTeachingPath(painter, arc, ink);
    }
    QPainterPath wave(QPointF(50, 46));
    // Runs twice, from 50 to 78 and from 78 to 106; the next step would end at 134 and stops the
    // loop. Each piece ends at y 46, where the next begins, so the wave and its dashes run on
    // unbroken.
    for (double x = 50; x + 28 <= 106; x += 28) {
        wave.cubicTo(QPointF(x + 10, 38), QPointF(x + 18, 54), QPointF(x + 28, 46));
    }
    strokeTeachingPath(painter, wave, ink, true);
    strokeTeachingPath(painter, roundedRectanglePath(QRectF(112, 24, 30, 44), 5), ink);
    strokeTeachingPath(painter, teachingLine({120, 36}, {134, 36}), ink);
    strokeTeachingPath(painter, teachingLine({120, 44}, {130, 44}), ink);
    strokeTeachingPath(painter, teachingLine({120, 52}, {132, 52}), ink);
    strokeTeachingPath(painter, teachingLine({137, 56}, {137, 64}), ink);
}

void paintVideoArt(QPainter& painter, const QColor& ink) {
    strokeTeachingPath(painter, roundedRectanglePath(QRectF(16, 18, 62, 44), 6), ink);
    // The head is centred at left + 6, and the shoulders span left - 4 to left + 16, which has the
    // same centre.
    for (double left : {30.0, 54.0}) {
        QPainterPath head;
        head.addEllipse(QRectF(left, 30, 12, 12));
        strokeTeachingPath(painter, head, ink);
        QPainterPath shoulders(QPointF(left - 4, 54));
        shoulders.cubicTo(QPointF(left - 2, 48), QPointF(left + 14, 48), QPointF(left + 16, 54));
        strokeTeachingPath(painter, shoulders, ink);
    }
    strokeTeachingPath(painter, teachingLine({84, 40}, {98, 40}), ink, true);
    strokeTeachingPath(painter, roundedRectanglePath(QRectF(100, 22, 38, 50), 4), ink);
    strokeTeachingPath(painter, teachingLine({109, 34}, {129, 34}), ink);
    strokeTeachingPath(painter, teachingLine({109, 42}, {125, 42}), ink);
    strokeTeachingPath(painter, teachingLine({109, 50}, {129, 50}), ink);
    strokeTeachingPath(painter, teachingLine({109, 58}, {119, 58}), ink);
}

// WindowText is the palette role a QLabel draws plain text in. The ink is an already resolved
// colour, so the label does not follow a later change of appearance by itself.
QLabel* teachingLabel(const QString& text, const QFont& font, const QColor& ink, QWidget* parent,
                      double lineSpacing = 0) {
    QLabel* label = spacedTextLabel(text, lineSpacing, parent);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, ink);
    label->setPalette(colours);
    return label;
}

} // namespace

TeachingArt::TeachingArt(const QString& symbol, QWidget* parent) : QWidget(parent), symbol_(symbol) {
    setFixedSize(kTeachingArtSize);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TeachingArt::paint(QPainter& painter, const QString& symbol, const QColor& ink) {
    // The save and restore keep the antialiasing hint set here from leaking into the caller's
    // painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (symbol == "text.cursor") {
        paintDictationArt(painter, ink);
    } else if (symbol == "video") {
        paintVideoArt(painter, ink);
    } else {
        // The symbol at 36 points, centred at (75, 46).
        Symbols::draw(painter, symbol, QRectF(75 - 18, 46 - 18, 36, 36), ink);
    }
    painter.restore();
}

void TeachingArt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, symbol_, Palette::t2.resolve(ThemeEnvironment::appearance(this)));
}

TeachingEmpty::TeachingEmpty(const QString& title, const QString& bodyText, const QString& symbol,
                             QWidget* parent)
    : QWidget(parent) {
    // Read from the parent and used for both labels below.
    Appearance appearance = ThemeEnvironment::appearance(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 30, 0, 30);
    layout->setSpacing(16);
    layout->addWidget(new TeachingArt(symbol, this), 0, Qt::AlignLeft);
    // QBoxLayout does not count spacer items when it adds its own spacing, so the drawing and the
    // title lie 16 + 12 = 28 apart, the title and the paragraph 16.
    layout->addSpacing(12);
    layout->addWidget(teachingLabel(title, Fonts::system(24, QFont::Normal, Fonts::Design::serif),
                                    Palette::t1.resolve(appearance), this));
    QLabel* body = teachingLabel(bodyText, Fonts::system(15), Palette::t2.resolve(appearance), this, 5);
    layout->addWidget(body);
}

DaylightRule::DaylightRule(QWidget* parent) : QWidget(parent) {
    // Widget heights are whole numbers, so the widget is 1 high and the paint fills the upper half
    // of it.
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void DaylightRule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Half a pixel of coverage at one pixel per point.
    painter.setRenderHint(QPainter::Antialiasing);
    // At two pixels per point the 0.5 covers one whole pixel row; at one it gives a row of half
    // strength.
    painter.fillRect(QRectF(0, 0, width(), 0.5),
                     Palette::glassEdge.resolve(ThemeEnvironment::appearance(this)));
}

} // namespace tamsel::app
