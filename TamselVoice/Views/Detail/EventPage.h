#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "Core/Meetings/Calendar/CalendarMeeting.h"

class QLabel;
class QVBoxLayout;

namespace tamsel::app {

class AppState;
class DetailTopBar;
class EventPageModel;
class NotesEditor;
class SaveFailureNotice;

// The page of one calendar event not yet recorded: its facts, its title, the offer to record it until it
// has ended ("No recording for this meeting." after), and the notes typed before the call, handed to the
// state's debounce under the event's id. `record` starts its recording. The page column makes one per
// event id. Main thread.
class EventPage : public QWidget {
public:
    EventPage(CalendarMeeting event, std::string notes, AppState& state, std::function<void()> record,
              QWidget* parent = nullptr);
    ~EventPage() override;

    const CalendarMeeting& event() const;
    DetailTopBar* topBar() const { return topBar_; }
    NotesEditor* editor() const { return editor_; }
    SaveFailureNotice* saveFailure() const { return saveFailure_; }
    // The offer capsule while the event has not ended, else the notice; never both.
    QWidget* offer() const { return offer_; }
    QLabel* endedNotice() const { return ended_; }

private:
    void buildMenu();
    void render();

    AppState& state_;
    std::unique_ptr<EventPageModel> model_;
    std::function<void()> record_;
    DetailTopBar* topBar_;
    QVBoxLayout* offerSlot_;
    QWidget* offer_ = nullptr;
    QLabel* ended_;
    SaveFailureNotice* saveFailure_;
    NotesEditor* editor_;
};

} // namespace tamsel::app
