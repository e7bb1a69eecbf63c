#pragma once

#include <QFont>
#include <QLabel>
#include <QStaticText>
#include <QString>

namespace tamsel::app {

// A plain-text label of one line that shapes its text once: a paint draws the glyphs kept from the last
// shaping, while QLabel shapes the text anew on every paint. It draws what QLabel draws; a label it cannot
// draw alike (several lines, wrapped, disabled, aligned otherwise, right to left) paints as QLabel does.
class StaticTextLabel : public QLabel {
public:
    explicit StaticTextLabel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool drawnAlike() const;

    QStaticText shaped_;
    QString shapedText_;
    QFont shapedFont_;
};

} // namespace tamsel::app
