#pragma once

#include <QWidget>

#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"

class QLabel;

namespace tamsel::app {

class AppState;
struct HomeDay;
class CalendarButton;
class PageFrame;

// The user's day: the painted heading with today's date and the dictation shortcut, today's calendar as
// a day strip with the speech captured today, the next meeting (or the calendar prompt), and the latest
// captures or, before the first, two lessons and the privacy note. Rebuilt from the state at every
// change it read, the minute tick included.
class HomePage : public QWidget {
public:
    HomePage(AppState& state, const WindowActions& actions, QWidget* parent = nullptr);

    PageFrame* frame() const { return frame_; }
    CalendarButton* calendarButton() const { return calendarButton_; }

private:
    void render();
    QWidget* makeHeading(const platform::Date& now);
    QWidget* makeTodayRow();
    QWidget* makeLegend();
    QWidget* makeNextMeeting(const platform::Date& now, const HomeDay& day);
    QWidget* makeUpcoming(const CalendarMeeting& meeting, const platform::Date& now);
    QWidget* makeCaptures(const platform::Date& now);
    QWidget* makeLessons();

    AppState& state_;
    WindowActions actions_;
    PageFrame* frame_;
    CalendarButton* calendarButton_;
};

} // namespace tamsel::app
