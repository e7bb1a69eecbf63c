#pragma once

#include <optional>

#include <QWidget>

#include "TamselVoice/State/MainWindow/DeleteConfirmation.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"
#include "TamselVoice/State/WindowSelection.h"

namespace tamsel::app {

class AppState;
class CalendarButton;
class KeyCatcher;
class PageFrame;

// The recorded meetings by day under the meeting being recorded or the next calendar meeting, with the
// calendar checklist button, the calendar prompt while access is undecided (and the system's request
// made by itself while the page shows in a visible window), the list's keys and a Delete menu per row.
class MeetingsPage : public QWidget {
public:
    MeetingsPage(AppState& state, const WindowActions& actions, ConfirmDelete confirmDelete,
                 QWidget* parent = nullptr);

    PageFrame* frame() const { return frame_; }
    KeyCatcher* keyCatcher() const { return keys_; }
    CalendarButton* calendarButton() const { return calendarButton_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    // Asks for calendar access when the window shows and access is undecided.
    void requestCalendarIfUndecided();
    void showRowMenu(QWidget* row, const platform::UUID& meetingID, const QPoint& at);

    AppState& state_;
    WindowActions actions_;
    ConfirmDelete confirmDelete_;
    PageFrame* frame_;
    CalendarButton* calendarButton_;
    KeyCatcher* keys_;
    std::optional<bool> windowVisible_;
    std::optional<WindowSelection> listSelection_;
};

} // namespace tamsel::app
