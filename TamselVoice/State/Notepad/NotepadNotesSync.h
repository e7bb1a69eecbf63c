#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tamsel::app {

// Keeps the notepad editor's display text and the meeting's stored markdown in step. `notesText` is
// what the editor shows; `sentNotes` is the display text last handed to the store or last taken from
// it, so the two differing means the user typed something not yet handed on. Main thread only.
class NotepadNotesSync {
public:
    // The document's first showing: the stored notes become the editor text.
    void show(const std::string& userNotes);
    // The editor wrote `text` into the binding.
    void setNotesText(std::string text) { notesText_ = std::move(text); }
    // After the editor text changed: the markdown to save, or none when the text is what was last sent
    // or taken over (a change this object made itself).
    std::optional<std::string> handOn();
    // The stored notes changed to `userNotes`: true when the editor text was replaced. An echo of the
    // own save changes nothing, and unsent typing wins over the stored text.
    bool storedNotesChanged(const std::string& userNotes);

    const std::string& notesText() const { return notesText_; }
    const std::string& sentNotes() const { return sentNotes_; }

private:
    // Takes `userNotes` over; true when the editor text changed.
    bool takeOver(const std::string& userNotes);

    std::string notesText_;
    std::string sentNotes_;
};

} // namespace tamsel::app
