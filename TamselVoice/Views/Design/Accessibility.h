#pragma once

#include <functional>

class QString;
class QWidget;

namespace tamsel::app {

// What assistive technology learns of our own widgets beyond what Qt tells of a plain widget or button:
// named actions, the selected state of a list row, headings, and parts that are only drawing. Each call marks the
// widget and gives it our accessible interface from then on; the marks are read afresh at every query.
// Main thread only.
struct Accessibility {
    // Offers `perform` to assistive technology as the action `name`, after the widget's own actions.
    static void addAction(QWidget* widget, const QString& name, std::function<void()> perform);
    // Tells assistive technology whether the row is the list's selected one.
    static void setSelected(QWidget* widget, bool selected);
    // Marks a title as a heading; a label keeps its text as its name.
    static void setHeading(QWidget* widget);
    // Leaves the widget and everything in it out of what assistive technology reads.
    static void hide(QWidget* widget);
};

} // namespace tamsel::app
