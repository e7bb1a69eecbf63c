/*
 * Stores the calendar event for its accessor and draws nothing; the other data arguments are
 * ignored.
 */
#include "TamselVoice/Views/MainWindow/EventPage.h"

namespace tamsel::app {

EventPage::EventPage(CalendarMeeting event, std::string, AppState&, std::function<void()>, QWidget* parent)
    : QWidget(parent), event_(std::move(event)) {
    setObjectName("event-page");
}

} // namespace tamsel::app
