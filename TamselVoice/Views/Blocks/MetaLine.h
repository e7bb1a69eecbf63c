#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "Platform/Foundation/Date.h"

class QLabel;

namespace tamsel::app {

class Attendees;

// The facts line above a detail page's title, one line 16 apart: the icon (with the name 6 after it
// when there is one), each time text in monospaced 12.5, and the attendee row when there are attendees.
// Texts at 13 where no size is set, painted as secondary words for `date`, plain text only. Takes
// ownership of `icon`.
class MetaLine : public QWidget {
public:
    MetaLine(platform::Date date, std::optional<std::string> name, std::vector<std::string> times,
             std::vector<std::string> attendees, QWidget* icon, QWidget* parent = nullptr);

    QWidget* icon() const { return icon_; }
    // Null without a name.
    QLabel* nameLabel() const { return nameLabel_; }
    const std::vector<QLabel*>& timeLabels() const { return timeLabels_; }
    // Null without attendees.
    Attendees* attendees() const { return attendees_; }

private:
    QWidget* icon_;
    QLabel* nameLabel_ = nullptr;
    std::vector<QLabel*> timeLabels_;
    Attendees* attendees_ = nullptr;
};

} // namespace tamsel::app
