#pragma once

#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QPainterPath>
#include <QWidget>

#include "TamselVoice/Theme/Appearance.h"

class QPainter;

namespace tamsel::app {

// The glass surface: `shape` filled with the palette's glass colour and edged inside with a 0.5-wide
// hairline of glassEdge. No blur: the translucency is the two colours' alpha.
void paintGlass(QPainter& painter, const QPainterPath& shape, Appearance appearance);

// A capsule button 28 high with 13 of padding either side: on glass with t1 text, or the dark stage
// variant (white semibold text on #343437). Drawn at opacity 0.4 when disabled, 0.7 while pressed.
class CapsuleButton : public QAbstractButton {
public:
    CapsuleButton(const QString& title, bool stage, QWidget* parent = nullptr);

    bool stage() const { return stage_; }
    // The opacity the whole button is drawn at.
    double drawnOpacity() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool stage_;
};

// One segment of a segment control: an optional symbol and a semibold title on a capsule filled with
// the segment colour when chosen, clear otherwise (the whole capsule still takes clicks). Compact
// segments are 26 high with 10 of padding and 12-point text, regular ones 28, 12 and 13.
class GlassSegment : public QAbstractButton {
public:
    GlassSegment(bool compact, const QString& title, bool chosen, const QString& symbol = {},
                 QWidget* parent = nullptr);

    void setChosen(bool chosen);
    bool chosen() const { return chosen_; }
    // A drawn icon in place of the symbol, `size` wide and high, painted into its box with the
    // segment's text colour to use or ignore (a glyph of its own colours).
    using IconPainter = std::function<void(QPainter& painter, const QRectF& box, const QColor& ink)>;
    void setIcon(QSizeF size, IconPainter paint);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The icon's box size: the drawn icon's, else the symbol's square of the text height, else none.
    QSizeF iconSize(double textHeight) const;

    bool compact_;
    bool chosen_;
    QString symbol_;
    QSizeF drawnIconSize_;
    IconPainter drawnIcon_;
};

// A row of capsule bars 2 wide and 2 apart, centred vertically, as high as the tallest; no bars, no
// height.
class BarsGlyph : public QWidget {
public:
    explicit BarsGlyph(std::vector<double> heights, QColor color, QWidget* parent = nullptr);

    void setHeights(std::vector<double> heights);
    QSize sizeHint() const override;
    // The bars drawn into `box`, from its left edge and centred on its middle line.
    static void paint(QPainter& painter, const QRectF& box, const std::vector<double>& heights, QColor color);
    static QSizeF size(const std::vector<double>& heights);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> heights_;
    QColor color_;
};

} // namespace tamsel::app
