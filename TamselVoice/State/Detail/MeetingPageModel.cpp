#include "TamselVoice/State/Detail/MeetingPageModel.h"

#include "Platform/Foundation/FileViewer.h"
#include "Platform/Input/Pasteboard.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Detail/MeetingPageValues.h"
#include "TamselVoice/State/Meetings/MeetingClipboard.h"

namespace tamsel::app {

MeetingPageModel::MeetingPageModel(AppState& state, WindowActions actions, Store::WholeMeeting whole,
                                   std::optional<ActiveMeeting> active)
    : state_(state), actions_(std::move(actions)), whole_(std::move(whole)), active_(std::move(active)) {}

bool MeetingPageModel::live() const {
    return MeetingPageValues::live(active_);
}

void MeetingPageModel::show() {
    sync_.show(whole_.notes.userNotes);
}

bool MeetingPageModel::update(Store::WholeMeeting whole, std::optional<ActiveMeeting> active) {
    const bool notesChanged = whole.notes != whole_.notes;
    whole_ = std::move(whole);
    active_ = std::move(active);
    return notesChanged && sync_.storedNotesChanged(whole_.notes.userNotes);
}

void MeetingPageModel::editorChanged(const std::string& text) {
    sync_.setNotesText(text);
    if (std::optional<std::string> markdown = sync_.handOn()) {
        state_.saveNotes(*markdown, whole_.meeting.id);
    }
}

void MeetingPageModel::commitTitle() {
    if (std::optional<std::string> title = title_.commit(whole_.meeting.title)) {
        if (actions_.renameMeeting) {
            actions_.renameMeeting(whole_.meeting.id, *title);
        }
    }
}

std::string MeetingPageModel::copy(platform::Pasteboard& pasteboard) const {
    return MeetingClipboard::copy(whole_, sync_.notesText(), state_.vocabulary.get(), pasteboard);
}

void MeetingPageModel::reveal(platform::FileViewer& viewer) const {
    viewer.showFiles(MeetingPageValues::existingRecordingFiles(whole_.meeting),
                     MeetingPageValues::recordingFolder(whole_.meeting));
}

void MeetingPageModel::perform(MeetingLifecycle::Action action) const {
    const platform::UUID& id = whole_.meeting.id;
    switch (action) {
    case MeetingLifecycle::Action::generate:
    case MeetingLifecycle::Action::refresh:
    case MeetingLifecycle::Action::retryNotes:
    case MeetingLifecycle::Action::retrySaving:
        if (actions_.enhanceMeeting) {
            actions_.enhanceMeeting(id);
        }
        return;
    case MeetingLifecycle::Action::retryTranscript:
        if (actions_.retryTranscript) {
            actions_.retryTranscript(id);
        }
        return;
    case MeetingLifecycle::Action::viewNotes:
        state_.applyPageTab(PageTab::enhanced);
        return;
    }
}

} // namespace tamsel::app
