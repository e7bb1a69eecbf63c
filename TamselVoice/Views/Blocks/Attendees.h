#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

class QLabel;

namespace tamsel::app {

// The attendee row: overlapping initials circles for the first four names, then every name joined by
// ", ", 8 apart. The names are plain text.
class Attendees : public QWidget {
public:
    explicit Attendees(std::vector<std::string> names, QWidget* parent = nullptr);

    static std::string initials(std::string_view name);

    // The initials in the circles, in order.
    const std::vector<QString>& circles() const { return circles_; }
    QLabel* namesLabel() const { return namesLabel_; }

private:
    class Circles;

    std::vector<QString> circles_;
    QLabel* namesLabel_;
};

} // namespace tamsel::app
