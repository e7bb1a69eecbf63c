#pragma once

#include <functional>

#include <QAbstractButton>
#include <QString>

namespace tamsel::app {

// The indicator's small capsule button: its title at 13 points medium, optionally after a 7 x 7 white
// square, padded 12 either side and 24 high. `primary` is solid white with a black title, `secondary`
// white at 14 % with a white title. No chrome of its own beyond the capsule; a click calls `action`.
class PillButton : public QAbstractButton {
public:
    enum class Style { primary, secondary };

    PillButton(const QString& title, Style style, bool leadingSquare, std::function<void()> action,
               QWidget* parent = nullptr);

    Style style() const { return style_; }
    bool leadingSquare() const { return leadingSquare_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style style_;
    bool leadingSquare_;
    std::function<void()> action_;
};

} // namespace tamsel::app
