#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // Being recorded now: active and recording, and not a recording that stopped but could not be closed.
    bool live() const;

    // ---- Notes ----

    // The first showing: the stored notes in display form become the editor text, saving nothing.
    void show();
    // The same meeting routed again (a reload, a save coming back, the recording ending), of whose
    // segments the first `segmentsUnchanged` are those held: only the others are copied. True when the
    // editor text was replaced by notes written elsewhere; it then holds `notesText()`.
    bool update(const Store::WholeMeeting& whole, std::size_t segmentsUnchanged,
                std::optional<ActiveMeeting> active);
    // The same meeting in another recording state.
    void setActive(std::optional<ActiveMeeting> active) { active_ = std::move(active); }
    // MeetingPageValues::speakerLabelsNotice of the meeting held and the labelling model's state.
    std::optional<std::string> speakerLabelsNotice() const;
    // Whether the notice offers "Try again": it says the labels are unavailable.
    bool offersSpeakerLabelsRetry() const;
    // "Try again": the labelling model is tried again and, once it is ready, labels this meeting.
    void retrySpeakerLabels() const;
    // The page's duration, MeetingPageValues::durationMs of the meeting held.
    std::int64_t durationMs() const;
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
    // Brings the latest ends up to the segments from the first `kept` on.
    void measureSegmentsFrom(std::size_t kept);

    AppState& state_;
    WindowActions actions_;
    Store::WholeMeeting whole_;
    // The latest segment end among the first n segments, at n: kept as the segments are, so a live
    // meeting's duration is not looked for among all of them.
    std::vector<std::int64_t> latestEnds_;
    std::optional<ActiveMeeting> active_;
    NotepadNotesSync sync_;
    TitleEditing title_;
};

} // namespace tamsel::app
