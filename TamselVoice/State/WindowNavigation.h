#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Core/Model/MeetingNotes.h"
#include "Core/Store/Store.h"
#include "Platform/Foundation/UUID.h"
#include "TamselVoice/State/Awaiting.h"
#include "TamselVoice/State/PageTab.h"
#include "TamselVoice/State/PrefixChanges.h"
#include "TamselVoice/State/SelectedTurns.h"
#include "TamselVoice/State/SidebarSection.h"
#include "TamselVoice/State/Timeline.h"
#include "TamselVoice/State/WindowSelection.h"

namespace tamsel::app {

class AppState;

// Where the main window is and what it shows: the section, the open item and its loading, the selected
// meeting's turns, and the meetings before and after the open one. It works on the fields of the state
// that holds it, which keeps the public operations and hands them here. Main queue.
class WindowNavigation {
public:
    // `state` holds this and outlives it.
    explicit WindowNavigation(AppState& state);
    WindowNavigation(const WindowNavigation&) = delete;
    WindowNavigation& operator=(const WindowNavigation&) = delete;

    void applySection(SidebarSection newSection);
    void applySelection(const std::optional<WindowSelection>& newSelection);
    void applyPageTab(PageTab tab);
    void applyTranscriptFocusMs(std::optional<std::int64_t> milliseconds);
    void didDelete(const WindowSelection& item);
    void reloadSelectedMeeting(Completion completion);
    MeetingTimeline meetingTimeline() const;
    std::optional<WindowSelection> adjacentMeeting(int offset) const;
    // Stores `value` unless it is the meeting held, and numbers the change with how many first segments
    // it kept, for the views that copy the segments.
    void applySelectedMeeting(std::optional<Store::WholeMeeting> value);
    const PrefixChanges& selectedMeetingChanges() const { return meetingChanges_; }
    // Gives the selected meeting, which is held, new notes; its segments and turns stay.
    void applySelectedNotes(MeetingNotes notes);
    // Brings the turns up to the selected meeting and the vocabulary.
    void recomputeSelectedTurns();
    const SelectedTurns& selectedTurns() const { return turns_; }

private:
    // The mark of the read the selected meeting was last brought up to, and the meeting it is of.
    struct HeldMark {
        platform::UUID meetingID;
        Store::MeetingMark mark;
    };

    void loadSelectedMeeting(const platform::UUID& meetingID, Completion completion = {});
    // Reads what changed in the selected meeting since its mark and takes it in.
    void loadSelectedChanges(const platform::UUID& meetingID, Completion completion);
    // Stores a loaded meeting as applySelectedMeeting does, keeping the mark it was read at.
    void applyLoadedMeeting(Store::WholeMeeting whole, const Store::MeetingMark& mark);
    void applyMeetingChanges(const platform::UUID& meetingID, Store::MeetingChanges changes);
    void loadEventNotes(const std::string& eventID, Completion completion = {});
    // Lets a meeting no longer held go, a long one on the executor.
    void release(std::optional<Store::WholeMeeting> meeting);

    AppState& state_;
    SelectedTurns turns_;
    // The changes of the selected meeting, by the segments each kept.
    PrefixChanges meetingChanges_;
    // None while the selected meeting came from somewhere else than a read with a mark.
    std::optional<HeldMark> mark_;
};

} // namespace tamsel::app
