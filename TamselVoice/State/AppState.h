#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Core/Dictation/DictationState.h"
#include "Core/Dictation/Engine/SpeechEngine.h"
#include "Core/Dictation/IndicatorMarks.h"
#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "Core/Dictation/Shortcuts/ShortcutSlot.h"
#include "Core/Meetings/Calendar/CalendarFeed.h"
#include "Core/Meetings/Calendar/CalendarInfo.h"
#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Core/Model/Dictation.h"
#include "Core/Model/MeetingChat.h"
#include "Core/Model/MeetingRow.h"
#include "Core/Model/SearchHit.h"
#include "Core/Model/VocabularyEntry.h"
#include "Core/Store/Store.h"
#include "Core/Transcription/Transcript.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Foundation/UserDefaults.h"
#include "TamselVoice/State/ActiveMeeting.h"
#include "TamselVoice/State/AskState.h"
#include "TamselVoice/State/Awaiting.h"
#include "TamselVoice/State/EnhancementOperation.h"
#include "TamselVoice/State/NotepadContent.h"
#include "TamselVoice/State/NotesTarget.h"
#include "TamselVoice/State/Observation.h"
#include "TamselVoice/State/Offer.h"
#include "TamselVoice/State/PageTab.h"
#include "TamselVoice/State/ShortcutRefusal.h"
#include "TamselVoice/State/SidebarSection.h"
#include "TamselVoice/State/SpeechSpan.h"
#include "TamselVoice/State/Timeline.h"
#include "TamselVoice/State/Tracked.h"
#include "TamselVoice/State/WindowOrigin.h"
#include "TamselVoice/State/WindowSelection.h"

namespace tamsel::app {

// The app's one UI model: everything the windows, panels, menu-bar item and indicator show, and the
// bookkeeping of the work the UI started. It belongs to the main queue: every field is read and written
// there, and its asynchronous operations await blocking steps (store reads) on an executor and resume on
// the main queue. Views read fields inside withObservationTracking and are told of their changes.
//
// Fields are Tracked (an equal assignment is silent), AlwaysTracked (every assignment notifies) or plain
// (never notify). The fields grouped as bookkeeping belong to AppState's own operations; views read none
// of them.
class AppState {
public:
    // Why the running meeting records the microphone only. Raw values are the case names.
    class MicOnly {
    public:
        enum class Case { attachable, untilNextCall };
        using enum Case;

        constexpr MicOnly(Case value) : value_(value) {}
        static std::optional<MicOnly> fromRawValue(std::string_view rawValue);

        constexpr Case value() const { return value_; }
        std::string_view rawValue() const;

        friend constexpr bool operator==(MicOnly, MicOnly) = default;

    private:
        Case value_;
    };

    // Retries storing a meeting's unsaved chat answer.
    using RetrySavingMeetingChat = std::function<void(const platform::UUID& meetingID, Completion)>;
    // Sends one chat turn about a meeting: kind, question, the failed row it replaces, and a callback run
    // once the pending row exists.
    using SendMeetingChat = std::function<void(
        const platform::UUID& meetingID, MeetingChat::Kind, const std::string& question,
        const std::optional<platform::UUID>& replacing, Completion pendingRowExists, Completion)>;

    // On the shared main queue and worker pool, timing notes writes by the continuous clock, with the
    // shortcuts of the standard user defaults.
    AppState();
    AppState(platform::MainQueue& queue, platform::Executor& executor, std::shared_ptr<platform::Clock> clock,
             platform::UserDefaults& defaults);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Declared first so the fields below can register with it.
    ObservationRegistrar registrar;

    // ---- Speech and dictation ----
    Tracked<SpeechEngine::Readiness> speech{registrar, SpeechEngine::Readiness()};
    Tracked<DictationState> dictation{registrar, DictationState()};
    IndicatorMarks dictationMarks;

    // ---- Stored rows ----
    Tracked<std::vector<Dictation>> dictations{registrar, {}};
    Tracked<std::vector<MeetingRow>> meetingRows{registrar, {}};
    Tracked<std::vector<SpeechSpan>> homeSpeech{registrar, {}};
    Tracked<std::unordered_set<platform::UUID>> originalDictations{registrar, {}};
    Tracked<std::vector<VocabularyEntry>> vocabulary{registrar, {}};

    // ---- Meeting and offer ----
    Tracked<std::optional<Offer>> offer{registrar, std::nullopt};
    Tracked<std::optional<ActiveMeeting>> activeMeeting{registrar, std::nullopt};
    Tracked<std::optional<bool>> systemAudio{registrar, std::nullopt};
    Tracked<std::optional<MicOnly>> meetingMicOnly{registrar, std::nullopt};

    // ---- Notices and errors ----
    Tracked<std::optional<std::string>> meetingError{registrar, std::nullopt};
    Tracked<std::optional<std::string>> notice{registrar, std::nullopt};

    // ---- Window selection and navigation ----
    Tracked<SidebarSection> section{registrar, SidebarSection::home};
    AlwaysTracked<WindowOrigin> detailOrigin{registrar, WindowOrigin::section(SidebarSection::home)};
    Tracked<std::optional<WindowSelection>> listSelection{registrar, std::nullopt};
    Tracked<bool> sidebarVisible{registrar, true};
    Tracked<bool> windowVisible{registrar, false};
    Tracked<std::optional<WindowSelection>> selection{registrar, std::nullopt};
    Tracked<PageTab> pageTab{registrar, PageTab::notes};
    Tracked<std::optional<std::int64_t>> transcriptFocusMs{registrar, std::nullopt};
    // The selected meeting as loaded, unsaved notes laid over its notes.
    AlwaysTracked<std::optional<Store::WholeMeeting>> selectedMeeting{registrar, std::nullopt};
    Tracked<std::vector<Transcript::Turn>> selectedTurns{registrar, {}};
    Tracked<std::optional<std::string>> selectedEventNotes{registrar, std::nullopt};
    Tracked<bool> windowKey{registrar, false};

    // ---- Search and ask ----
    Tracked<bool> searchFocused{registrar, false};
    Tracked<std::string> searchQuery{registrar, {}};
    Tracked<AskState> askState{registrar, AskState::idle()};
    Tracked<std::vector<SearchHit>> searchHits{registrar, {}};

    // ---- Chat panels ----
    Tracked<std::vector<MeetingChat>> notepadChat{registrar, {}};
    Tracked<std::vector<MeetingChat>> pageChat{registrar, {}};
    Tracked<bool> notepadChatOpen{registrar, false};
    Tracked<bool> pageChatOpen{registrar, false};
    Tracked<std::optional<std::int64_t>> notepadChatFocusMs{registrar, std::nullopt};
    std::optional<std::int64_t> notepadChatWindowNumber;
    std::optional<std::int64_t> pageChatWindowNumber;
    Tracked<std::unordered_set<platform::UUID>> chatPending{registrar, {}};
    Tracked<std::unordered_map<platform::UUID, std::string>> chatSaveError{registrar, {}};
    Tracked<std::unordered_map<platform::UUID, MeetingChat>> unsavedChat{registrar, {}};
    RetrySavingMeetingChat retrySavingMeetingChat;
    SendMeetingChat sendMeetingChat;

    // ---- Calendar ----
    Tracked<bool> calendarChecklistOpen{registrar, false};
    Tracked<std::vector<CalendarInfo>> calendarInfos{registrar, {}};
    Tracked<CalendarFeed::Access> calendarAccess{registrar, CalendarFeed::Access::notDetermined};
    Tracked<std::vector<CalendarMeeting>> calendarMeetings{registrar, {}};
    Tracked<std::vector<CalendarMeeting>> upcoming{registrar, {}};

    // ---- Notepad ----
    Tracked<std::optional<NotepadMeeting>> notepadMeeting{registrar, std::nullopt};
    Tracked<std::optional<platform::UUID>> notepadClosedID{registrar, std::nullopt};
    Tracked<std::optional<EndedMeeting>> notepadEnded{registrar, std::nullopt};
    Tracked<PageTab> notepadTab{registrar, PageTab::notes};

    // ---- Shortcuts ----
    Tracked<std::optional<Shortcut>> holdShortcut;
    Tracked<std::optional<Shortcut>> toggleShortcut;
    Tracked<std::optional<Shortcuts::Slot>> recordingSlot{registrar, std::nullopt};
    Tracked<std::optional<ShortcutRefusal>> shortcutRefusal{registrar, std::nullopt};

    // ---- Clock and level ----
    Tracked<platform::Date> minute;
    // Decibels; -160 is silence.
    float meetingLevel = -160.0F;

    // ---- Service ----
    AlwaysTracked<std::shared_ptr<Store>> store{registrar, nullptr};

    // ---- Bookkeeping of the operations ----
    std::unordered_map<platform::UUID, std::vector<SpeechSpan>> speechCache;
    std::optional<TaskHandle> speechTask;
    Tracked<std::optional<TaskHandle>> searchTask{registrar, std::nullopt};
    // The meeting whose data the notepad loads, and the number of the latest load.
    Tracked<std::optional<platform::UUID>> notepadTargetID{registrar, std::nullopt};
    Tracked<std::int64_t> notepadLoadGeneration{registrar, 0};
    Tracked<std::optional<TaskHandle>> notesSaveTask{registrar, std::nullopt};
    Tracked<std::optional<platform::Clock::TimePoint>> notesSaveDeadline{registrar, std::nullopt};
    Tracked<std::unordered_map<NotesTarget, std::int64_t>> notesEditRevisions{registrar, {}};
    Tracked<std::unordered_map<NotesTarget, std::string>> pendingNotes{registrar, {}};
    Tracked<std::unordered_map<NotesTarget, std::string>> notesSaveErrors{registrar, {}};
    Tracked<std::optional<TaskHandle>> flushTask{registrar, std::nullopt};
    Tracked<std::unordered_map<platform::UUID, EnhancementOperation>> enhancementOperations{registrar, {}};

    // ---- Selection and navigation ----

    // Switches the section and leaves any open item and any search.
    void applySection(SidebarSection newSection);
    // Opens an item, or goes back to the page (nullopt). The same selection again does nothing.
    void applySelection(const std::optional<WindowSelection>& newSelection);
    void applyPageTab(PageTab tab);
    void applyTranscriptFocusMs(std::optional<std::int64_t> milliseconds);
    // Forgets an item just deleted from the store: closes it, unhighlights it, drops its search hits.
    void didDelete(const WindowSelection& item);
    // Loads the loaded meeting again; nothing while none is loaded.
    void reloadSelectedMeeting(Completion completion = {});
    // The timeline as of now; reads the rows, the upcoming meetings, the active meeting and the minute.
    MeetingTimeline meetingTimeline() const;
    // The timeline item `offset` places from the current selection in (start, item id) order.
    std::optional<WindowSelection> adjacentMeeting(int offset) const;
    // Stores a loaded meeting when it differs from the one held, and rebuilds the turns.
    void applySelectedMeeting(std::optional<Store::WholeMeeting> value);

    // ---- Active meeting and notepad ----

    void applyActiveMeeting(const std::optional<ActiveMeeting>& meeting);
    void applyActiveMeetingState(Meeting::State state);
    // What the notepad shows now, if anything.
    std::optional<NotepadContent> notepad() const;
    void closeNotepad();
    void reopenNotepad();
    void applyNotepadEnded(const std::optional<EndedMeeting>& ended);
    void applyNotepadTab(PageTab tab);
    // Loads the notepad's meeting again when `meetingID` is none or its target; later loads win.
    void reloadNotepadMeeting(const std::optional<platform::UUID>& meetingID, Completion completion = {});

    // ---- Meeting coordination: what the meeting coordinator needs of the state ----

    // Takes a calendar snapshot: access, calendars and meetings, each written only when changed, then the
    // upcoming meetings as of now.
    void applyCalendar(const CalendarFeed::Snapshot& snapshot);
    // The calendar meetings, in their order, that end after `now` and that no stored meeting is linked
    // to; written only when the list changed.
    void recomputeUpcoming(platform::Date now);
    // The edit counter of the meeting's notes; 0 when they were never edited here.
    std::int64_t notesEditRevision(const platform::UUID& meetingID) const;
    // Whether notes typed for the meeting still wait to be written.
    bool hasPendingNotes(const platform::UUID& meetingID) const;
    // Sets, or removes with nullopt, the meeting's notes-enhancement progress.
    void applyEnhancementOperation(std::optional<EnhancementOperation> operation,
                                   const platform::UUID& meetingID);
    // Links the stored meeting to the calendar event with its attendees and moves the event's notes,
    // stored and unsaved, onto the meeting. The completion gets the store's error, or null.
    void attachEventNotes(const std::string& eventID, const platform::UUID& meetingID,
                          const std::vector<std::string>& attendees,
                          std::function<void(std::exception_ptr)> completion);

    // ---- Search, feeds and notes: what selection needs of them so far ----

    // Sets the query when it differs, and unhighlights the list.
    void applySearchQuery(const std::string& query);
    void refreshHomeSpeech();
    // Writes pending notes (all of them without a target); completes with whether all were stored.
    void flushNotes(const std::optional<NotesTarget>& target, std::function<void(bool)> completion = {});

private:
    void recomputeSelectedTurns();
    void loadSelectedMeeting(const platform::UUID& meetingID, Completion completion = {});
    void loadEventNotes(const std::string& eventID, Completion completion = {});
    void notepadMeetingStarted();
    // Unsaved notes of the meeting laid over its loaded notes, one revision ahead when they differ.
    void layPendingNotes(const platform::UUID& meetingID, MeetingNotes& notes) const;
    // Posts `completion`, when there is one, to the main queue.
    void complete(Completion completion) const;
    // Runs `body` on the main queue after the current work, unless this state is gone by then.
    void startTask(std::function<void()> body);
    template <typename Step, typename Continuation> void await(Step step, Continuation continuation) {
        awaitStep(executor_, queue_, lifetime_, std::move(step), std::move(continuation));
    }

    platform::MainQueue& queue_;
    platform::Executor& executor_;
    std::shared_ptr<platform::Clock> clock_;
    // Expires with this state, so awaits that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
