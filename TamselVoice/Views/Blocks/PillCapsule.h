#pragma once

#include <QWidget>

class QHBoxLayout;

namespace tamsel::app {

// The dark capsule of the detail pages around a row of content: 14 before it and 5 after, exactly 34
// high, the stage colour in a capsule edged inside with white at 18 % (0.5 wide), a shadow of black at
// 25 % (radius 7, 4 down), and the dark appearance for everything inside whatever the window's.
class PillCapsule : public QWidget {
public:
    static constexpr int capsuleHeight = 34;

    // `spacing` between the row's items.
    explicit PillCapsule(int spacing, QWidget* parent = nullptr);

    QHBoxLayout* row() const { return row_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* row_;
};

} // namespace tamsel::app
