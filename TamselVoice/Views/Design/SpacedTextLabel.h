#pragma once

#include <memory>
#include <optional>

#include <QLabel>
#include <QString>

class QTextDocument;

namespace tamsel::app {

// A word-wrapping label of plain text with line spacing, as setSpacedText shows it, that lays its text
// out once for its width and draws that layout: QLabel reads the markup and lays the text out again for
// each of its settings when it first paints. Selecting with the mouse, copying, the label's menu and what
// assistive technology reads stay QLabel's own, and the selection QLabel holds is drawn as QLabel draws
// it. A label it cannot draw alike (given another text, aligned otherwise, with a margin or frame,
// disabled, right to left) paints as QLabel does.
class SpacedTextLabel : public QLabel {
public:
    explicit SpacedTextLabel(double lineSpacing, QWidget* parent = nullptr);
    ~SpacedTextLabel() override;

    // Shows `plainText` as it is typed, never read as markup.
    void setPlainText(const QString& plainText);
    const QString& plainText() const { return plainText_; }
    // The text's height laid out for drawing `width` wide, a layout the label keeps for when it is that
    // wide. None where a word is wider than a line: the label lets it run past its edge, where a measure
    // that breaks words (as a document does by default) makes more lines.
    std::optional<double> laidOutHeight(double width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool drawnAlike() const;
    // Lays the text out anew when its text, font or width changed since the last time.
    const QTextDocument& laidOutAt(double width);

    double lineSpacing_;
    QString plainText_;
    // What the label was given for `plainText_`; another text means someone set it directly.
    QString markup_;
    std::unique_ptr<QTextDocument> document_;
    QString laidOutText_;
    QFont laidOutFont_;
    double laidOutWidth_ = -1;
};

} // namespace tamsel::app
