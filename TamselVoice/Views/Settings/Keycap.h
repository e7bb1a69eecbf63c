#pragma once

#include <QString>
#include <QWidget>

namespace tamsel::app {

// One key of a shortcut as a small cap: the symbol in 12-point semibold, at least 22 × 20 with 4 of
// space either side, on a rounded rectangle of the primary colour at 8 % opacity.
class Keycap : public QWidget {
public:
    explicit Keycap(QString symbol, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};

} // namespace tamsel::app
