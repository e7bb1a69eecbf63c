#pragma once

#include <QLabel>
#include <QStringList>

namespace tamsel::app {

// A label of plain text that wraps at word boundaries onto at most `lineLimit` lines (0: no limit), the
// last one ending in an ellipsis when the text goes on, and is always as tall as the lines it draws (or
// its minimum height). Drawn from the top-leading corner in the palette's window-text colour; `text()`
// keeps the whole text.
class LineLimitedLabel : public QLabel {
public:
    explicit LineLimitedLabel(int lineLimit, QWidget* parent = nullptr);

    // The lines drawn at `width`.
    QStringList drawnLines(double width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double lineHeight() const;

    int lineLimit_;
};

} // namespace tamsel::app
