#pragma once

#include "Platform/Foundation/Date.h"
#include "TamselVoice/Views/Design/LineLimitedLabel.h"

class QLineEdit;

namespace tamsel::app {

// The title of a detail page: serif 38 regular, tracked −0.64, painted with the time-of-day colours of
// its date, at most 760 wide and two lines (a longer title ends in an ellipsis on the second), always as
// tall as its lines, 8 of space above. Plain text only.
class PageTitle : public LineLimitedLabel {
public:
    static constexpr double widthLimit = 760;
    static constexpr int lineLimit = 2;
    static constexpr double spaceAbove = 8;

    PageTitle(const QString& title, platform::Date date, QWidget* parent = nullptr);

    // The title's font: the page-title size, design and tracking.
    static QFont titleFont();
    // Gives a text field the title's font, tracking and painted colours, for editing the title in place.
    static void styleField(QLineEdit* field, platform::Date date);

    // At most the width limit wide; as tall as its lines at that width, at the least.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace tamsel::app
