#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Core/Model/MeetingChat.h"
#include "Core/Model/MeetingNotes.h"
#include "Core/Model/MeetingRow.h"
#include "Core/Model/SearchHit.h"
#include "Core/Model/VocabularyEntry.h"
#include "Core/Store/Store.h"
#include "Core/Transcription/Transcript.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"
#include "TamselVoice/State/ActiveMeeting.h"
#include "TamselVoice/State/Awaiting.h"
#include "TamselVoice/State/NotesTarget.h"
#include "TamselVoice/State/PageTab.h"
#include "TamselVoice/State/PrefixChanges.h"
#include "TamselVoice/State/SelectedTurns.h"
#include "TamselVoice/State/SidebarSection.h"
#include "TamselVoice/State/Timeline.h"
#include "TamselVoice/State/Tracked.h"
#include "TamselVoice/State/WindowOrigin.h"
#include "TamselVoice/State/WindowSelection.h"

namespace tamsel::app {

// Where the main window is and what it shows: the section, the open item and its loading, the selected
// meeting's turns, and the meetings before and after the open one. It works on the fields it is given,
// which the state that holds it keeps for the views, along with the public operations that it hands
// here. Main queue.
class WindowNavigation {
public:
    // The fields it reads and writes, all owned by the caller and outliving it.
    struct Fields {
        Tracked<SidebarSection>& section;
        AlwaysTracked<WindowOrigin>& detailOrigin;
        Tracked<std::optional<WindowSelection>>& listSelection;
        Tracked<std::optional<WindowSelection>>& selection;
        Tracked<PageTab>& pageTab;
        Tracked<std::optional<std::int64_t>>& transcriptFocusMs;
        AlwaysTracked<std::optional<Store::WholeMeeting>>& selectedMeeting;
        Tracked<std::vector<TranscriptTurn>>& selectedTurns;
        Tracked<std::optional<std::string>>& selectedEventNotes;
        Tracked<std::vector<SearchHit>>& searchHits;
        Tracked<std::vector<MeetingChat>>& pageChat;
        Tracked<bool>& pageChatOpen;
        const Tracked<std::string>& searchQuery;
        const Tracked<std::unordered_map<NotesTarget, std::string>>& pendingNotes;
        const Tracked<std::optional<platform::UUID>>& notepadTargetID;
        const Tracked<std::vector<VocabularyEntry>>& vocabulary;
        const AlwaysTracked<std::shared_ptr<Store>>& store;
        const Tracked<platform::Date>& minute;
        const Tracked<std::vector<MeetingRow>>& meetingRows;
        const Tracked<std::vector<CalendarMeeting>>& upcoming;
        const Tracked<std::optional<ActiveMeeting>>& activeMeeting;
    };
    // The operations of the state that holds it which a move of the window takes along.
    struct Calls {
        std::function<void(const std::string& query)> applySearchQuery;
        std::function<void()> refreshHomeSpeech;
        // Writes every pending note.
        std::function<void()> flushNotes;
        // Lays the meeting's unsaved notes over its loaded notes.
        std::function<void(const platform::UUID& meetingID, MeetingNotes& notes)> layPendingNotes;
        // How many notes writes of the meeting have finished.
        std::function<std::uint64_t(const platform::UUID& meetingID)> notesWritesDone;
        std::function<void()> closeNotepad;
    };

    WindowNavigation(Fields fields, Calls calls, platform::MainQueue& queue, platform::Executor& executor);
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

    // Runs `body` on the main queue after the current work, unless this is gone by then.
    void startTask(std::function<void()> body);
    template <typename Step, typename Continuation> void await(Step step, Continuation continuation) {
        awaitStep(executor_, queue_, lifetime_, std::move(step), std::move(continuation));
    }

    Fields fields_;
    Calls calls_;
    platform::MainQueue& queue_;
    platform::Executor& executor_;
    SelectedTurns turns_;
    // The changes of the selected meeting, by the segments each kept.
    PrefixChanges meetingChanges_;
    // None while the selected meeting came from somewhere else than a read with a mark.
    std::optional<HeldMark> mark_;
    // Expires with this navigation, so awaits that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
