/*
 * Holds one meeting for its page and turns editor, title and status input into calls on the app
 * state and the window's actions. The page shows the notes once, then a reload goes through
 * update, which replaces the meeting but copies only the segments that differ. The segment list
 * and the running latest ends must change together, since the duration of an unfinished meeting is
 * read from the last of those ends. A window action that was not set is skipped silently.
 */
#include "TamselVoice/State/Detail/MeetingPageModel.h"

#include <algorithm>

#include "Platform/Foundation/FileViewer.h"
#include "Platform/Input/Pasteboard.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Detail/MeetingPageValues.h"
#include "TamselVoice/State/Meetings/MeetingClipboard.h"

namespace tamsel::app {

MeetingPageModel::MeetingPageModel(AppState& state, WindowActions actions, Store::WholeMeeting whole,
                                   std::optional<ActiveMeeting> active)
    : state_(state), actions_(std::move(actions)), whole_(std::move(whole)), active_(std::move(active)) {
    measureSegmentsFrom(0);
}

bool MeetingPageModel::live() const {
    // A recording that stopped but could not be closed records no more: its page says so instead.
    return MeetingPageValues::live(active_) && state_.unclosedMeeting.get() != whole_.meeting.id;
}

void MeetingPageModel::show() {
    sync_.show(whole_.notes.userNotes);
}

bool MeetingPageModel::update(const Store::WholeMeeting& whole, std::size_t segmentsUnchanged,
                              std::optional<ActiveMeeting> active) {
    // Compared before the held notes are overwritten below; afterwards the two would be equal and
    // the editor would miss notes written elsewhere.
    const bool notesChanged = whole.notes != whole_.notes;
    whole_.meeting = whole.meeting;
    whole_.notes = whole.notes;
    whole_.speakerTurns = whole.speakerTurns;
    // Capped by both lists so that neither iterator below runs past its end: 10 claimed unchanged
    // with 8 held and 12 arriving keeps 8 and copies 4.
    const std::size_t kept = std::min({segmentsUnchanged, whole_.segments.size(), whole.segments.size()});
    whole_.segments.erase(whole_.segments.begin() + std::ptrdiff_t(kept), whole_.segments.end());
    whole_.segments.insert(whole_.segments.end(), whole.segments.begin() + std::ptrdiff_t(kept),
                           whole.segments.end());
    measureSegmentsFrom(kept);
    active_ = std::move(active);
    return notesChanged && sync_.storedNotesChanged(whole_.notes.userNotes);
}

std::optional<std::string> MeetingPageModel::speakerLabelsNotice() const {
    return MeetingPageValues::speakerLabelsNotice(whole_.meeting, !whole_.speakerTurns.empty(),
                                                  state_.speakerLabelling.get());
}

bool MeetingPageModel::offersSpeakerLabelsRetry() const {
    return speakerLabelsNotice() && state_.speakerLabelling.get().unavailable;
}

void MeetingPageModel::retrySpeakerLabels() const {
    if (actions_.retrySpeakerLabels) {
        actions_.retrySpeakerLabels();
    }
}

std::int64_t MeetingPageModel::durationMs() const {
    if (whole_.meeting.endedAt) {
        // With an end set the segment list is not read, so an empty one will do.
        return MeetingPageValues::durationMs(whole_.meeting, {});
    }
    return latestEnds_.back();
}

void MeetingPageModel::measureSegmentsFrom(std::size_t kept) {
    // Entry 0 stands for no segments and is 0, so the last entry can be read even for an empty
    // list. Ends of 4000, 9000 and 7000 give 0, 4000, 9000, 9000.
    latestEnds_.resize(kept + 1);
    for (std::size_t index = kept; index < whole_.segments.size(); ++index) {
        latestEnds_.push_back(std::max(latestEnds_.back(), whole_.segments[index].endMs));
    }
}

void MeetingPageModel::editorChanged(const std::string& text) {
    sync_.setNotesText(text);
    if (std::optional<std::string> markdown = sync_.handOn()) {
        state_.saveNotes(*markdown, whole_.meeting.id);
    }
}

void MeetingPageModel::commitTitle() {
    // The commit ends editing before the action runs, so a loss of focus caused by the rename
    // finds nothing to commit.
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
        // Concerns the page's tab, so it goes to the app state and not to a window action.
        state_.applyPageTab(PageTab::enhanced);
        return;
    case MeetingLifecycle::Action::stopAgain:
        if (actions_.stopMeeting) {
            actions_.stopMeeting();
        }
        return;
    }
}

} // namespace tamsel::app
