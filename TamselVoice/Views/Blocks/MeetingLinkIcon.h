#pragma once

#include "Core/Meetings/Calendar/CalendarMeeting.h"

class QWidget;

namespace tamsel::app {

class AppIdentity;

// The 16-point icon of a calendar meeting: the icon of the application that opens its video link, or
// the "calendar" symbol in a well when it has no link or no application opens it. The application is
// looked up once per link host.
QWidget* makeMeetingLinkIcon(const CalendarMeeting& meeting, QWidget* parent = nullptr);
QWidget* makeMeetingLinkIcon(const CalendarMeeting& meeting, AppIdentity& identities, QWidget* parent);

} // namespace tamsel::app
