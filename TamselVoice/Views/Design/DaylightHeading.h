#pragma once

#include <QString>
#include <QWidget>

#include "Platform/Foundation/Date.h"

class QLabel;

namespace tamsel::app {

// A page's painted title (serif, 40) and subtitle (16), 8 apart, with 32 below; both shown as plain text.
class DaylightHeading : public QWidget {
public:
    DaylightHeading(const QString& title, const QString& subtitle, platform::Date date,
                    QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    // Paints the words again, also after the appearance changed.
    void setDate(platform::Date date);

private:
    QLabel* title_;
    QLabel* subtitle_;
    platform::Date date_;
};

} // namespace tamsel::app
