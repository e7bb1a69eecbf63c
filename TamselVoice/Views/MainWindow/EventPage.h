#pragma once

#include <functional>
#include <string>

#include <QWidget>

#include "Core/Meetings/Calendar/CalendarMeeting.h"

namespace tamsel::app {

class AppState;

// The page of one calendar event with the notes typed for it; `record` starts its recording. Empty
// for now.
class EventPage : public QWidget {
public:
    EventPage(CalendarMeeting event, std::string notes, AppState& state, std::function<void()> record,
              QWidget* parent = nullptr);

    const CalendarMeeting& event() const { return event_; }

private:
    CalendarMeeting event_;
};

} // namespace tamsel::app
