#pragma once

#include <QLabel>

#include "Platform/Foundation/Date.h"

class QLineEdit;

namespace tamsel::app {

// The title of a detail page: serif 38 regular, tracked −0.64, painted with the time-of-day colours of
// its date, at most 760 wide and two lines (a longer title ends in an ellipsis on the second), always as
// tall as its lines, 8 of space above. Plain text only.
class PageTitle : public QLabel {
public:
    static constexpr double widthLimit = 760;
    static constexpr int lineLimit = 2;
    static constexpr double spaceAbove = 8;

    PageTitle(const QString& title, platform::Date date, QWidget* parent = nullptr);

    // The title's font: the page-title size, design and tracking.
    static QFont titleFont();
    // Gives a text field the title's font, tracking and painted colours, for editing the title in place.
    static void styleField(QLineEdit* field, platform::Date date);

    // The lines drawn at `width` (at most two, the last one elided when the text goes on).
    QStringList drawnLines(double width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tamsel::app
