/*
 * Builds a row of overlapping initials circles beside a label of names. The constructor picks the
 * names that get a circle, turns each into initials and hands the list to the circle widget, which
 * keeps its own copy and paints from it. The label's text is made from the full list of names
 * instead.
 */
#include "TamselVoice/Views/Blocks/Attendees.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "TamselVoice/State/Blocks/AttendeeInitials.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Design/Glass.h"

namespace tamsel::app {
namespace {

constexpr double attendeeCircleSide = 20;
constexpr double attendeeCircleOverlap = 5;

} // namespace

// The circles, each 20 wide and overlapping its neighbour by 5: the page colour under glass, the
// initials bold 9 in t1.
class Attendees::Circles : public QWidget {
public:
    Circles(const std::vector<QString>& initials, QWidget* parent) : QWidget(parent), initials_(initials) {
        setAttribute(Qt::WA_TranslucentBackground);
        double count = double(initials_.size());
        // Each circle after the first adds 15, so four take 4 * 20 - 3 * 5 = 65. For an empty list
        // the max keeps the overlap from going negative and the width is 0.
        setFixedSize(int(count * attendeeCircleSide - std::max(0.0, count - 1) * attendeeCircleOverlap),
                     int(attendeeCircleSide));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Read at each paint, so the circles take a changed look the next time they are drawn.
        Appearance appearance = ThemeEnvironment::appearance(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(Fonts::system(9, QFont::Bold));
        double x = 0;
        for (const QString& letters : initials_) {
            QRectF circle(x, 0, attendeeCircleSide, attendeeCircleSide);
            QPainterPath shape;
            shape.addEllipse(circle);
            // The opaque page fill hides the part of the previous circle that lies beneath this
            // one, so later circles sit on top.
            painter.fillPath(shape, Palette::page.resolve(appearance));
            paintGlass(painter, shape, appearance);
            painter.setPen(Palette::t1.resolve(appearance));
            painter.drawText(circle, Qt::AlignCenter, letters);
            x += attendeeCircleSide - attendeeCircleOverlap;
        }
    }

private:
    std::vector<QString> initials_;
};

Attendees::Attendees(std::vector<std::string> names, QWidget* parent) : QWidget(parent) {
    for (const std::string& name : attendeeCircleNames(names)) {
        circles_.push_back(QString::fromStdString(initials(name)));
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // `circles_` has to be filled by now, since Circles copies it and fixes its width when built.
    layout->addWidget(new Circles(circles_, this), 0, Qt::AlignVCenter);
    namesLabel_ = new QLabel(QString::fromStdString(attendeeNameList(names)), this);
    namesLabel_->setTextFormat(Qt::PlainText);
    layout->addWidget(namesLabel_, 0, Qt::AlignVCenter);
}

std::string Attendees::initials(std::string_view name) {
    return attendeeInitials(name);
}

} // namespace tamsel::app
