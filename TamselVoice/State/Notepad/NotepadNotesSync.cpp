/*
 * Converts stored markdown to display text on the way in and back on the way out, and compares the
 * editor text with the last shared text to tell typing from its own changes.
 */
#include "TamselVoice/State/Notepad/NotepadNotesSync.h"

#include "TamselVoice/State/Notes/NotesMarkdown.h"

namespace tamsel::app {

void NotepadNotesSync::show(const std::string& userNotes) {
    takeOver(userNotes);
}

std::optional<std::string> NotepadNotesSync::handOn() {
    if (notesText_ == sentNotes_) {
        return std::nullopt;
    }
    sentNotes_ = notesText_;
    return NotesMarkdown::toMarkdown(notesText_);
}

bool NotepadNotesSync::storedNotesChanged(const std::string& userNotes) {
    // An echo is recognised by its markdown, the form the store holds.
    if (NotesMarkdown::toMarkdown(sentNotes_) == userNotes) {
        return false;
    }
    if (notesText_ != sentNotes_) {
        return false;
    }
    return takeOver(userNotes);
}

bool NotepadNotesSync::takeOver(const std::string& userNotes) {
    std::string display = NotesMarkdown::toDisplay(userNotes);
    // Set even when the editor text stays the same, so the next handOn has nothing to send.
    sentNotes_ = display;
    if (notesText_ == display) {
        return false;
    }
    notesText_ = std::move(display);
    return true;
}

} // namespace tamsel::app
