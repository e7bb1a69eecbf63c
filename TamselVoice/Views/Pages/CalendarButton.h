#pragma once

#include <QAbstractButton>
#include <QPointer>

#include "TamselVoice/State/MainWindow/WindowActions.h"

namespace tamsel::app {

class AppState;

// The button that opens the calendar checklist: on the home page plain, "calendar", the count and a
// chevron in 12-point t2; on the meetings page a 30-high glass capsule in 13-point medium t1 with a dot
// per included calendar (the first three). A click toggles calendarChecklistOpen; the checklist shows
// under it while that flag is set. Built once per page and kept, so the popup keeps its anchor.
class CalendarButton : public QAbstractButton {
public:
    enum class Look { home, meetings };

    CalendarButton(Look look, AppState& state, const WindowActions& actions, QWidget* parent = nullptr);

    // Takes the state's calendars and shows or closes the checklist to match the flag.
    void render();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    AppState& state_;
    WindowActions actions_;
    QString label_;
    std::vector<std::uint32_t> dots_;
    QPointer<QWidget> popup_;
};

} // namespace tamsel::app
