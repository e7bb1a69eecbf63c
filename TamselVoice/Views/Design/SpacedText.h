#pragma once

#include <memory>

class QFont;
class QLabel;
class QPainter;
class QPointF;
class QString;
class QTextDocument;
class QTextLayout;
class QWidget;

namespace tamsel::app {

// Line spacing for labels, which have none of their own: the text becomes one paragraph of markup that
// adds `lineSpacing` points below each line (the last one too) and keeps spaces and line breaks as typed.
// `markup` must already be escaped.
QString spacedParagraph(const QString& markup, double lineSpacing);

// A word-wrapping label of plain text (never read as markup) with that line spacing.
QLabel* spacedTextLabel(const QString& plainText, double lineSpacing, QWidget* parent);
// Shows plain text in an existing label that way.
void setSpacedText(QLabel& label, const QString& plainText, double lineSpacing);
// The height such a label needs for the text in `font` at `width`, without making one.
double spacedTextHeight(const QString& plainText, const QFont& font, double width, double lineSpacing);
// Fills `document` (in its default font, without margins) with what such a label's markup makes of
// `plainText`, laid out once at `width`: a paragraph for each line, spaces kept, mostly without reading
// markup.
void laySpacedText(QTextDocument& document, const QString& plainText, double width, double lineSpacing);

// The same for text that is painted: wrapped at word boundaries to `width`, with `lineSpacing` points
// between its lines (none after the last).
class SpacedTextLayout {
public:
    SpacedTextLayout(const QString& text, const QFont& font, double width, double lineSpacing);
    ~SpacedTextLayout();

    double height() const { return height_; }
    void draw(QPainter& painter, const QPointF& topLeft) const;

private:
    std::unique_ptr<QTextLayout> layout_;
    double height_ = 0;
};

} // namespace tamsel::app
