/*
 * Feeds the editor's text through the notes sync and passes what that yields to the app state's
 * debounce.
 */
#include "TamselVoice/State/Detail/EventPageModel.h"

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

EventPageModel::EventPageModel(AppState& state, CalendarMeeting event, std::string notes)
    : state_(state), event_(std::move(event)), notes_(std::move(notes)) {}

void EventPageModel::show() {
    sync_.show(notes_);
}

void EventPageModel::editorChanged(const std::string& text) {
    sync_.setNotesText(text);
    // Without a value from the sync, nothing reaches the debounce.
    if (std::optional<std::string> markdown = sync_.handOn()) {
        state_.debounceNotes(*markdown, NotesTarget::event(event_.id));
    }
}

} // namespace tamsel::app
