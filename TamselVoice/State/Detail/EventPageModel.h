#pragma once

#include <string>

#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "TamselVoice/State/Notepad/NotepadNotesSync.h"

namespace tamsel::app {

class AppState;

// The event page's notes without the editor: loaded once when the page shows, every edit handed to the
// app state's debounce under the event's id. Later changes of the stored notes are not followed. One per
// page; main thread.
class EventPageModel {
public:
    EventPageModel(AppState& state, CalendarMeeting event, std::string notes);

    const CalendarMeeting& event() const { return event_; }
    // The first showing: the notes in display form become the editor text, handing on nothing.
    void show();
    void editorChanged(const std::string& text);
    const std::string& notesText() const { return sync_.notesText(); }

private:
    AppState& state_;
    CalendarMeeting event_;
    std::string notes_;
    NotepadNotesSync sync_;
};

} // namespace tamsel::app
