#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Core/Store/Store.h"
#include "TamselVoice/State/ActiveMeeting.h"
#include "TamselVoice/State/Detail/TitleEditing.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"
#include "TamselVoice/State/MeetingLifecycle.h"
#include "TamselVoice/State/Notepad/NotepadNotesSync.h"

namespace platform {
class FileViewer;
class Pasteboard;
} // namespace platform

namespace tamsel::app {

class AppState;

// The meeting page without its widgets: the meeting as last routed to it, the notes editor's two texts,
// the title being renamed, and what the page's actions do. One per page, so every meeting starts from
// the defaults; main thread.
class MeetingPageModel {
public:
    MeetingPageModel(AppState& state, WindowActions actions, Store::WholeMeeting whole,
                     std::optional<ActiveMeeting> active);

    const Store::WholeMeeting& whole() const { return whole_; }
    const Meeting& meeting() const { return whole_.meeting; }
    const std::optional<ActiveMeeting>& active() const { return active_; }
    bool live() const;

    // ---- Notes ----

    // The first showing: the stored notes in display form become the editor text, saving nothing.
    void show();
    // The same meeting routed again (a reload, a save coming back, the recording ending). True when the
    // editor text was replaced by notes written elsewhere; it then holds `notesText()`.
    bool update(Store::WholeMeeting whole, std::optional<ActiveMeeting> active);
    // The editor's text changed: hands it on to be saved when it differs from what was last handed on.
    void editorChanged(const std::string& text);
    const std::string& notesText() const { return sync_.notesText(); }

    // ---- Title ----

    TitleEditing& title() { return title_; }
    // Return or the loss of focus: renames once when the trimmed draft is new and not blank.
    void commitTitle();

    // ---- Actions ----

    // "Copy" and "Delete" wait until the meeting is no longer the active one.
    bool copyAndDeleteEnabled() const { return !active_.has_value(); }
    // The meeting as markdown, with the notes as the editor holds them (or the cloud-written notes when
    // they were written from exactly those), as text and HTML on `pasteboard`; returns the markdown.
    std::string copy(platform::Pasteboard& pasteboard) const;
    // Shows the existing audio files in the file manager, their folder when none exists.
    void reveal(platform::FileViewer& viewer) const;
    // What the header's status group asks for.
    void perform(MeetingLifecycle::Action action) const;

private:
    AppState& state_;
    WindowActions actions_;
    Store::WholeMeeting whole_;
    std::optional<ActiveMeeting> active_;
    NotepadNotesSync sync_;
    TitleEditing title_;
};

} // namespace tamsel::app
