#pragma once

#include <functional>

#include <QAbstractButton>
#include <QWidget>

#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Core/Model/MeetingRow.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"

class QLabel;

namespace tamsel::app {

class AppState;
class RowFeedback;

// A calendar meeting still to come on the meetings page: its time, title and attendees (the whole
// area opens the event), the day with the countdown when it fits, Join for a link the opener hands on,
// and Record while no meeting is active. 44 high, a rule along its bottom.
class UpcomingRow : public QWidget {
public:
    UpcomingRow(const CalendarMeeting& event, AppState& state, const WindowActions& actions,
                QWidget* parent = nullptr);

    QAbstractButton* titleArea() const { return titleArea_; }
    QLabel* whenLabel() const { return when_; }
    QLabel* attendeeLabel() const { return attendees_; }
    QAbstractButton* joinButton() const { return join_; }
    QAbstractButton* recordButton() const { return record_; }
    RowFeedback* feedback() const { return feedback_; }

private:
    QAbstractButton* titleArea_;
    QLabel* when_;
    QLabel* attendees_ = nullptr;
    QAbstractButton* join_ = nullptr;
    QAbstractButton* record_;
    RowFeedback* feedback_;
};

// A recorded meeting (also the one being recorded): start time, title, a status or preview line and its
// length; the live one orange with level bars. The whole row is one button running `open`.
class RecordedRow : public QAbstractButton {
public:
    RecordedRow(const MeetingRow& row, AppState& state, std::function<void()> open,
                QWidget* parent = nullptr);

    bool live() const { return live_; }
    QLabel* secondLine() const { return secondLine_; }
    QWidget* trailing() const { return trailing_; }
    RowFeedback* feedback() const { return feedback_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool live_;
    QLabel* secondLine_ = nullptr;
    QWidget* trailing_ = nullptr;
    RowFeedback* feedback_;
};

// A recorded row with the rule along its bottom, which the live row goes without.
QWidget* makeRecordedRowWithRule(RecordedRow* row, QWidget* parent);

} // namespace tamsel::app
