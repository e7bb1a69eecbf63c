#include "TamselVoice/Views/Design/SpacedText.h"

#include <QLabel>
#include <QPainter>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

namespace tamsel::app {

QString spacedParagraph(const QString& markup, double lineSpacing) {
    return QStringLiteral("<p style=\"margin: 0; white-space: pre-wrap; line-height: %1px; "
                          "-qt-line-height-type: line-distance\">%2</p>")
        .arg(lineSpacing)
        .arg(markup);
}

QLabel* spacedTextLabel(const QString& plainText, double lineSpacing, QWidget* parent) {
    auto* label = new QLabel(parent);
    setSpacedText(*label, plainText, lineSpacing);
    label->setWordWrap(true);
    return label;
}

void setSpacedText(QLabel& label, const QString& plainText, double lineSpacing) {
    label.setTextFormat(Qt::RichText);
    label.setText(spacedParagraph(plainText.toHtmlEscaped(), lineSpacing));
}

double spacedTextHeight(const QString& plainText, const QFont& font, double width, double lineSpacing) {
    // Laid out as the label lays out its rich text: a document without margins at that width.
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setHtml(spacedParagraph(plainText.toHtmlEscaped(), lineSpacing));
    document.setTextWidth(width);
    return document.size().height();
}

void laySpacedText(QTextDocument& document, const QString& plainText, double width, double lineSpacing) {
    document.clear();
    // Each change lays the whole document out again: the width is given while it is empty, so that the
    // text is laid out once, as it goes in.
    document.setTextWidth(width);
    // The markup's reader drops a break at either end and reads carriage returns its own way; such texts
    // are read as the markup, the others are filled in as the reader would fill them.
    const auto isBreak = [](QChar letter) {
        return letter == QLatin1Char('\n') || letter == QChar::ParagraphSeparator;
    };
    if (plainText.contains(QLatin1Char('\r')) ||
        (!plainText.isEmpty() && (isBreak(plainText.front()) || isBreak(plainText.back())))) {
        document.setHtml(spacedParagraph(plainText.toHtmlEscaped(), lineSpacing));
        return;
    }
    QTextBlockFormat paragraph;
    // The markup of an empty paragraph brings no line spacing along.
    if (!plainText.isEmpty()) {
        paragraph.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    }
    QTextCursor cursor(&document);
    cursor.setBlockFormat(paragraph);
    // Each line of the text becomes a paragraph in that format, as in the markup.
    cursor.insertText(plainText);
}

SpacedTextLayout::SpacedTextLayout(const QString& text, const QFont& font, double width, double lineSpacing)
    : layout_(std::make_unique<QTextLayout>(text, font)) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(option);
    layout_->beginLayout();
    double top = 0;
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, top));
        height_ = top + line.height();
        top = height_ + lineSpacing;
    }
    layout_->endLayout();
}

SpacedTextLayout::~SpacedTextLayout() = default;

void SpacedTextLayout::draw(QPainter& painter, const QPointF& topLeft) const {
    layout_->draw(&painter, topLeft);
}

} // namespace tamsel::app
