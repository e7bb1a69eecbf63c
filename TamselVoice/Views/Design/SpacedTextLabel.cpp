/*
 * Draws spaced plain text from a document of its own, laid out once and reused until text, font or
 * width changes. QLabel is still given the same text as markup, which serves its selection and its
 * fallback painting. Both copies must therefore hold the same characters, and the label checks
 * this before each paint. Measuring and painting share the one layout, so a height asked for at
 * the drawn width costs no second pass.
 */
#include "TamselVoice/Views/Design/SpacedTextLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include "TamselVoice/Views/Design/SpacedText.h"

namespace tamsel::app {

SpacedTextLabel::SpacedTextLabel(double lineSpacing, QWidget* parent)
    : QLabel(parent), lineSpacing_(lineSpacing), document_(std::make_unique<QTextDocument>()) {
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Even the empty text goes in as markup, so that `markup_` matches from the start and the
    // label can draw itself before setPlainText is called.
    setSpacedText(*this, plainText_, lineSpacing_);
    markup_ = text();
    // As QLabel sets up the document of its rich text: no margins, wrapped at word boundaries only.
    document_->setUndoRedoEnabled(false);
    document_->setDocumentMargin(0);
    QTextOption option = document_->defaultTextOption();
    option.setAlignment(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap));
    option.setWrapMode(QTextOption::WordWrap);
    document_->setDefaultTextOption(option);
}

SpacedTextLabel::~SpacedTextLabel() = default;

void SpacedTextLabel::setPlainText(const QString& plainText) {
    // Comparing the plain text alone is not enough: after a direct setText, the same plain text
    // must still be put back.
    if (plainText == plainText_ && text() == markup_) {
        return;
    }
    plainText_ = plainText;
    setSpacedText(*this, plainText, lineSpacing_);
    markup_ = text();
}

// True only while the settings match those the document was set up with; a new setting that
// changes QLabel's drawing needs a test here too.
bool SpacedTextLabel::drawnAlike() const {
    return text() == markup_ && textFormat() == Qt::RichText && wordWrap() && isEnabled() && margin() == 0 &&
           indent() <= 0 && frameWidth() == 0 && alignment() == (Qt::AlignLeft | Qt::AlignTop) &&
           layoutDirection() == Qt::LeftToRight;
}

std::optional<double> SpacedTextLabel::laidOutHeight(double width) {
    const QSizeF size = laidOutAt(width).size();
    // Wrapping at word boundaries only lets a long word stick out: a 130-wide word at width 100
    // makes the document 130 wide, so no height is given.
    if (size.width() > width) {
        return std::nullopt;
    }
    return size.height();
}

const QTextDocument& SpacedTextLabel::laidOutAt(double width) {
    // The stored width starts at -1, so the first call with a real width lays out even when the
    // text is empty.
    if (plainText_ != laidOutText_ || font() != laidOutFont_ || width != laidOutWidth_) {
        laidOutText_ = plainText_;
        laidOutFont_ = font();
        laidOutWidth_ = width;
        document_->setDefaultFont(laidOutFont_);
        laySpacedText(*document_, laidOutText_, laidOutWidth_, lineSpacing_);
    }
    return *document_;
}

void SpacedTextLabel::paintEvent(QPaintEvent* event) {
    if (!drawnAlike()) {
        QLabel::paintEvent(event);
        return;
    }
    const QTextDocument& document = laidOutAt(contentsRect().width());
    QStyleOption option;
    option.initFrom(this);
    // The label's ink is the text's colour, as QLabel gives it to its text.
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = option.palette;
    if (foregroundRole() != QPalette::Text) {
        context.palette.setColor(QPalette::Text, context.palette.color(foregroundRole()));
    }
    if (hasSelectedText()) {
        // The same characters as QLabel's own document selects, in the colours its text control gives them.
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(document_.get());
        selection.cursor.setPosition(selectionStart());
        // The anchor stays at the start while the position moves past the end: start 3 with 5
        // selected characters covers 3 up to 8. This works because both documents count characters
        // alike.
        selection.cursor.setPosition(selectionStart() + int(selectedText().size()), QTextCursor::KeepAnchor);
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        selection.format.setBackground(context.palette.brush(group, QPalette::Highlight));
        selection.format.setForeground(context.palette.brush(group, QPalette::HighlightedText));
        if (style()->styleHint(QStyle::SH_RichText_FullWidthSelection, &option, this)) {
            selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        }
        context.selections.append(selection);
    }
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.translate(area.topLeft());
    // Set after the translation, so the clip starts at 0, 0; it cuts off words that run past the
    // contents edge.
    painter.setClipRect(QRect(QPoint(0, 0), area.size()));
    document.documentLayout()->draw(&painter, context);
}

} // namespace tamsel::app
