#pragma once

#include <vector>

#include <QWidget>

#include "TamselVoice/State/MainWindow/WindowActions.h"

class QCheckBox;
class QVBoxLayout;

namespace tamsel::app {

class AppState;

// Which calendars feed the meeting lists: the calendars grouped by account, each with its colour, its
// name and a checkbox that goes straight to setCalendarIncluded. The marks follow the state's calendars,
// also while the panel shows.
class CalendarChecklist : public QWidget {
public:
    CalendarChecklist(AppState& state, const WindowActions& actions, QWidget* parent = nullptr);

    // The panel in a popup window under `anchor`; closing the popup sets calendarChecklistOpen back to
    // false. The popup deletes itself once closed.
    static QWidget* showPopup(AppState& state, const WindowActions& actions, QWidget* anchor);

    // The account headings and checkboxes in the list's order.
    const std::vector<QWidget*>& listItems() const { return items_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    AppState& state_;
    WindowActions actions_;
    QVBoxLayout* list_;
    std::vector<QWidget*> items_;
};

} // namespace tamsel::app
