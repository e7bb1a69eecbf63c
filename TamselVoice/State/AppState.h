#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Core/Dictation/DictationState.h"
#include "Core/Dictation/IndicatorMarks.h"
#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "Core/Dictation/Shortcuts/ShortcutSlot.h"
#include "Core/Meetings/Calendar/CalendarFeed.h"
#include "Core/Meetings/Calendar/CalendarInfo.h"
#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Core/Model/ChatCitation.h"
#include "Core/Model/Dictation.h"
#include "Core/Model/MeetingChat.h"
#include "Core/Model/MeetingRow.h"
#include "Core/Model/SearchHit.h"
#include "Core/Model/VocabularyEntry.h"
#include "Core/Speech/ModelDownloadNotice.h"
#include "Core/Speech/SpeechEngine.h"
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
#include "TamselVoice/State/HomeSpeechBuilder.h"
#include "TamselVoice/State/NotepadContent.h"
#include "TamselVoice/State/NotesTarget.h"
#include "TamselVoice/State/Observation.h"
#include "TamselVoice/State/OffMainJobs.h"
#include "TamselVoice/State/Offer.h"
#include "TamselVoice/State/PageTab.h"
#include "TamselVoice/State/ShortcutAccess.h"
#include "TamselVoice/State/ShortcutRefusal.h"
#include "TamselVoice/State/ShortcutSettings.h"
#include "TamselVoice/State/SidebarSection.h"
#include "TamselVoice/State/SpeechSpan.h"
#include "TamselVoice/State/Timeline.h"
#include "TamselVoice/State/Tracked.h"
#include "TamselVoice/State/WindowNavigation.h"
#include "TamselVoice/State/WindowOrigin.h"
#include "TamselVoice/State/WindowSelection.h"

namespace tamsel::app {

class ChatPanelObserver;
class EventNotesAttachment;
class MeetingLifecycle;
class NotepadMeetingLoader;
class NotesSaver;
struct RecentCapture;
class SidebarSearch;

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
    // Stops the chat observations and the notes timer, and waits for their threads.
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Declared first so the fields below can register with it.
    ObservationRegistrar registrar;

    // ---- Speech and dictation ----
    Tracked<SpeechReadiness> speech{registrar, SpeechReadiness()};
    Tracked<DictationState> dictation{registrar, DictationState()};
    // How dictation starts from the keyboard on this desktop.
    Tracked<ShortcutAccess> shortcutAccess{registrar, ShortcutAccess()};
    IndicatorMarks dictationMarks;

    // ---- Stored rows ----
    Tracked<std::vector<Dictation>> dictations{registrar, {}};
    Tracked<std::vector<MeetingRow>> meetingRows{registrar, {}};
    Tracked<std::vector<SpeechSpan>> homeSpeech{registrar, {}};
    Tracked<std::unordered_set<platform::UUID>> originalDictations{registrar, {}};
    Tracked<std::vector<VocabularyEntry>> vocabulary{registrar, {}};
    // Where the keyword model of vocabulary boosting stands.
    Tracked<ModelDownloadNotice> keywordModel{registrar, ModelDownloadNotice()};

    // ---- Meeting and offer ----
    Tracked<std::optional<Offer>> offer{registrar, std::nullopt};
    Tracked<std::optional<ActiveMeeting>> activeMeeting{registrar, std::nullopt};
    Tracked<std::optional<bool>> systemAudio{registrar, std::nullopt};
    Tracked<std::optional<MicOnly>> meetingMicOnly{registrar, std::nullopt};
    // Where the model that labels meeting speakers stands.
    Tracked<ModelDownloadNotice> speakerLabelling{registrar, ModelDownloadNotice()};
    // Where the voice-activity model that meeting transcripts need stands.
    Tracked<ModelDownloadNotice> voiceActivityModel{registrar, ModelDownloadNotice()};

    // ---- Notices and errors ----
    Tracked<std::optional<std::string>> meetingError{registrar, std::nullopt};
    Tracked<std::optional<std::string>> notice{registrar, std::nullopt};
    // The meeting a Stop could not close for want of room on the disk: its row says so until it is closed.
    Tracked<std::optional<platform::UUID>> unclosedMeeting{registrar, std::nullopt};

    // ---- Window selection and navigation ----
    Tracked<SidebarSection> section{registrar, SidebarSection::home};
    AlwaysTracked<WindowOrigin> detailOrigin{registrar, WindowOrigin::section(SidebarSection::home)};
    Tracked<std::optional<WindowSelection>> listSelection{registrar, std::nullopt};
    Tracked<bool> sidebarVisible{registrar, true};
    Tracked<bool> windowVisible{registrar, false};
    Tracked<std::optional<WindowSelection>> selection{registrar, std::nullopt};
    Tracked<PageTab> pageTab{registrar, PageTab::notes};
    Tracked<std::optional<std::int64_t>> transcriptFocusMs{registrar, std::nullopt};
    // The selected meeting as loaded, unsaved notes laid over its notes; set through applySelectedMeeting,
    // which numbers its changes.
    AlwaysTracked<std::optional<Store::WholeMeeting>> selectedMeeting{registrar, std::nullopt};
    Tracked<std::vector<TranscriptTurn>> selectedTurns{registrar, {}};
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
    // Stores a loaded meeting when it differs from the one held, and brings the turns up to it.
    void applySelectedMeeting(std::optional<Store::WholeMeeting> value);
    // The number of the latest change of `selectedTurns`, and how many of their first turns stayed since
    // an earlier one (none for one long past), so a view need not compare them all.
    std::uint64_t selectedTurnsVersion() const;
    std::size_t selectedTurnsUnchangedSince(std::uint64_t version) const;
    // The same for `selectedMeeting`'s segments: a change that keeps the meeting but not its other parts
    // counts all its segments as staying.
    std::uint64_t selectedMeetingVersion() const;
    std::size_t selectedSegmentsUnchangedSince(std::uint64_t version) const;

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

    // ---- Search and chat panels ----

    // Sets the query, unhighlights the list and starts a search of it; the same query again does nothing.
    // The hits of the last query stay until the new search has finished.
    void applySearchQuery(const std::string& query);
    // Shows the dictation's raw text (true) or its cleaned text.
    void showOriginal(bool show, const platform::UUID& dictationID);
    // Opens or closes the notepad's chat (compact) or the meeting page's.
    void setChatOpen(bool open, bool compact);
    // Keeps the chosen panel's rows equal to the store's chat of the meeting, reading the store's stream on
    // a thread of its own, until `stop` is requested or the stream ends; `completion` then runs on the
    // main queue.
    void observeChat(const platform::UUID& meetingID, bool compact, std::stop_token stop,
                     Completion completion = {});
    // Shows the place a chat answer cites: in the notepad itself, or in the main window.
    void openChatCitation(const ChatCitation& citation, bool compact);

    // ---- Store and calendar feeds ----

    // Takes a calendar snapshot, keeping the selection and the offer to events it still has.
    void applyCalendar(const CalendarFeed::Snapshot& snapshot);
    void applyMeetingRows(const std::vector<MeetingRow>& rows);
    void applyVocabulary(const std::vector<VocabularyEntry>& entries);
    // The calendar meetings that end after `now` and that no recorded meeting is linked to.
    void recomputeUpcoming(platform::Date now);
    void applyOffer(const std::optional<Offer>& newOffer);
    void applySystemAudio(std::optional<bool> value);
    // The UI's clock; the first tick of a new day starts the home speech afresh.
    void applyMinute(platform::Date date);
    // Rebuilds the speech spans of today's meetings while the home page shows; cancels the running
    // rebuild in any case.
    void refreshHomeSpeech();

    // ---- Shortcut settings and teaching texts ----

    std::optional<Shortcut> shortcut(Shortcuts::Slot slot) const;
    // Stores the slot's shortcut (nullopt turns it off); the refusal message when it cannot be set.
    std::optional<std::string> setShortcut(const std::optional<Shortcut>& newShortcut, Shortcuts::Slot slot);
    // Records the slot's next combination from the keyboard; refused without accessibility trust.
    void beginRecording(Shortcuts::Slot slot);
    void endRecording();
    // The one sentence that tells how to talk with the shortcuts that are set.
    std::string talkHeadline() const;
    // How to dictate with the shortcuts that are set, for the home and dictations pages.
    std::string dictationTeaching() const;

    // ---- Passing notices and off-main reads (problem report) ----

    // Shows `text` as the notice (a notice of the same words is not set again) and, `duration` later on
    // the state's clock, clears it if it still holds `text`; stopping `timer` first leaves it alone.
    void showNotice(const std::string& text, platform::Clock::Duration duration, std::stop_token timer);
    // Runs `step` on the state's executor and hands what it gave to `continuation` on the main queue,
    // unless the state is gone by then.
    template <typename Step, typename Continuation> void awaitOffMain(Step step, Continuation continuation) {
        await(std::move(step), std::move(continuation));
    }

    // ---- Notes saving ----

    // Takes new notes of a meeting: shows them in its loaded copies, then writes them after a pause.
    void saveNotes(const std::string& text, const platform::UUID& meetingID);
    // The same for the selected meeting; nothing while none is loaded.
    void saveNotes(const std::string& text);
    // Keeps the text as the target's pending notes and (re)arms the quiet-period timer.
    void debounceNotes(const std::string& text, const NotesTarget& target);
    // Writes pending notes (all of them without a target) once the running flush is done; completes with
    // whether everything it covered is stored.
    void flushNotes(const std::optional<NotesTarget>& target, std::function<void(bool)> completion = {});
    std::optional<std::string> notesSaveFailure(const platform::UUID& meetingID) const;
    std::optional<std::string> notesSaveFailure(const std::string& eventID) const;
    bool hasPendingNotes(const platform::UUID& meetingID) const;
    // How often the meeting's notes were edited since launch.
    std::int64_t notesEditRevision(const platform::UUID& meetingID) const;
    std::optional<EnhancementOperation> enhancementOperation(const platform::UUID& meetingID) const;
    // Sets the meeting's notes-enhancement progress, or removes it (nullopt).
    void applyEnhancementOperation(const std::optional<EnhancementOperation>& operation,
                                   const platform::UUID& meetingID);

    // ---- Event notes attachment ----

    // Links a recorded meeting to its calendar event, after writing the event's unsaved notes or carrying
    // them over onto the meeting. `completion` gets the error that stopped it, or nullptr.
    void attachEventNotes(const std::string& eventID, const platform::UUID& meetingID,
                          const std::vector<std::string>& attendees,
                          std::function<void(std::exception_ptr)> completion = {});

    // ---- Meeting status, recent captures and calendar meetings ----

    // The status of a meeting-list row, without automatic notes; reads the active meeting and the notes
    // run held for the row, so the caller follows both.
    MeetingLifecycle lifecycle(const MeetingRow& row) const;
    // The meeting rows and dictations merged, latest first (a meeting before a dictation of the same
    // date), at most six.
    std::vector<RecentCapture> recentCaptures() const;
    // Opens the calendar meeting's recording: the one being recorded, else its latest; without one, the
    // event itself.
    void openCalendarMeeting(const CalendarMeeting& meeting);

private:
    void recomputeSelectedTurns();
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

    // ---- The parts it holds: shortcuts, home speech, search, chat, notes and notepad ----

    // How many notes writes of the meeting have finished; a load begun before one of them is read again.
    std::uint64_t notesWritesDone(const platform::UUID& meetingID) const;
    // After the meeting's notes were written, loads the selected meeting again when it is that one, then
    // the notepad's.
    void reloadMeetingCopies(const platform::UUID& meetingID, Completion completion);

    // Declared after the fields they write, so they go first.
    ShortcutSettings shortcutSettings_;
    HomeSpeechBuilder homeSpeechBuilder_;
    WindowNavigation navigation_;
    std::unique_ptr<SidebarSearch> sidebarSearch_;
    std::unique_ptr<ChatPanelObserver> chatPanelObserver_;
    std::unique_ptr<NotesSaver> notesSaver_;
    // After the saver they use, so they go before it.
    std::unique_ptr<EventNotesAttachment> eventNotesAttachment_;
    std::unique_ptr<NotepadMeetingLoader> notepadMeetingLoader_;
    // Last, so the notice timers end before anything they use goes away.
    OffMainJobs noticeTimers_;
};

} // namespace tamsel::app
