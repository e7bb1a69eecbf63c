/*
 * Holds what the main window and the notepad show, and changes it in answer to the user, the
 * calendar, the store and the clock. Navigation, search, chat, shortcuts and notes saving are
 * handed to helper objects built over the same tracked fields, with callbacks into this state
 * where they need more. The apply methods store a new value first and then recompute what is
 * derived from it, such as the upcoming meetings, the home speech or the turns, because those
 * steps read the fields themselves. Work put off to the main queue checks through lifetime_ that
 * the state still exists before it touches it.
 */
#include "TamselVoice/State/AppState.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

#include "Core/Dictation/Shortcuts/Shortcuts.h"
#include "Platform/Concurrency/WorkerPool.h"
#include "Platform/Text/Calendar.h"
#include "TamselVoice/State/ChatPanelObserver.h"
#include "TamselVoice/State/Home/RecentCapture.h"
#include "TamselVoice/State/MeetingLifecycle.h"
#include "TamselVoice/State/NotepadMeetingLoader.h"
#include "TamselVoice/State/Notes/EventNotesAttachment.h"
#include "TamselVoice/State/Notes/NotesSaver.h"
#include "TamselVoice/State/ShortcutTeaching.h"
#include "TamselVoice/State/SidebarSearch.h"

namespace tamsel::app {

namespace {

constexpr std::size_t recentCaptureLimit = 6;

bool calendarHasEvent(const std::vector<CalendarMeeting>& meetings, const std::string& eventID) {
    return std::any_of(meetings.begin(), meetings.end(),
                       [&](const CalendarMeeting& meeting) { return meeting.id == eventID; });
}

// Compares the starts of the two days, not the distance in time: 23:59 and 00:01 are two minutes
// apart and still fall on different days.
bool sameCalendarDay(const platform::Calendar& calendar, const platform::Date& first,
                     const platform::Date& second) {
    return calendar.startOfDay(first) == calendar.startOfDay(second);
}

// The copy's notes take the text, one revision ahead; false when they already hold it.
bool takeUserNotes(MeetingNotes& notes, const std::string& text) {
    if (notes.userNotes == text) {
        return false;
    }
    notes.userNotes = text;
    ++notes.revision;
    return true;
}

} // namespace

// Delegates, so that both constructors share one member setup; the other one takes its queue,
// executor, clock and settings from the caller.
AppState::AppState()
    : AppState(platform::MainQueue::shared(), platform::WorkerPool::shared(),
               platform::ContinuousClock::shared(), platform::UserDefaults::standard()) {}

// Members are initialised in the order in which the class declares them, not in the order of this
// list. The tracked fields therefore have to be declared before the helpers built over them,
// clock_ before the notes saver, and the notes saver before the two helpers that receive
// *notesSaver_. The callbacks capture this, so a helper must not call them once the state is gone.
AppState::AppState(platform::MainQueue& queue, platform::Executor& executor,
                   std::shared_ptr<platform::Clock> clock, platform::UserDefaults& defaults)
    : holdShortcut(registrar, Shortcuts::shortcut(Shortcuts::Slot::hold, defaults)),
      toggleShortcut(registrar, Shortcuts::shortcut(Shortcuts::Slot::toggle, defaults)),
      minute(registrar, platform::Date::now()), queue_(queue), executor_(executor), clock_(std::move(clock)),
      shortcutSettings_({holdShortcut, toggleShortcut, recordingSlot, shortcutRefusal, shortcutAccess},
                        defaults, queue),
      homeSpeechBuilder_(homeSpeech, speechCache, queue, executor),
      navigation_(
          WindowNavigation::Fields{
              .section = section,
              .detailOrigin = detailOrigin,
              .listSelection = listSelection,
              .selection = selection,
              .pageTab = pageTab,
              .transcriptFocusMs = transcriptFocusMs,
              .selectedMeeting = selectedMeeting,
              .selectedTurns = selectedTurns,
              .selectedEventNotes = selectedEventNotes,
              .searchHits = searchHits,
              .pageChat = pageChat,
              .pageChatOpen = pageChatOpen,
              .searchQuery = searchQuery,
              .pendingNotes = pendingNotes,
              .notepadTargetID = notepadTargetID,
              .vocabulary = vocabulary,
              .store = store,
              .minute = minute,
              .meetingRows = meetingRows,
              .upcoming = upcoming,
              .activeMeeting = activeMeeting,
          },
          WindowNavigation::Calls{
              .applySearchQuery = [this](const std::string& query) { applySearchQuery(query); },
              .refreshHomeSpeech = [this] { refreshHomeSpeech(); },
              .flushNotes = [this] { flushNotes(std::nullopt); },
              .layPendingNotes = [this](const platform::UUID& meetingID,
                                        MeetingNotes& notes) { layPendingNotes(meetingID, notes); },
              .notesWritesDone =
                  [this](const platform::UUID& meetingID) { return notesWritesDone(meetingID); },
              .closeNotepad = [this] { closeNotepad(); },
          },
          queue, executor),
      sidebarSearch_(
          std::make_unique<SidebarSearch>(SidebarSearch::Fields{searchHits, searchTask}, queue, executor)),
      chatPanelObserver_(std::make_unique<ChatPanelObserver>(
          ChatPanelObserver::Fields{notepadChat, pageChat, chatSaveError}, queue)),
      notesSaver_(std::make_unique<NotesSaver>(
          NotesSaver::Fields{store, notesSaveTask, notesSaveDeadline, notesEditRevisions, pendingNotes,
                             notesSaveErrors, flushTask},
          [this](const platform::UUID& meetingID, Completion completion) {
              // The saver is given no selection and no notepad fields, so it reaches the copies on
              // screen through this callback.
              reloadMeetingCopies(meetingID, std::move(completion));
          },
          queue, executor, clock_)),
      eventNotesAttachment_(std::make_unique<EventNotesAttachment>(store, *notesSaver_, queue, executor)),
      notepadMeetingLoader_(std::make_unique<NotepadMeetingLoader>(
          NotepadMeetingLoader::Fields{notepadTargetID, notepadLoadGeneration, notepadMeeting, vocabulary,
                                       store},
          *notesSaver_,
          [this](const platform::UUID& meetingID, MeetingNotes& notes) { layPendingNotes(meetingID, notes); },
          queue, executor)) {}

// Defaulted here, where the helpers' headers are included, because a unique_ptr needs the complete
// type to delete what it owns.
AppState::~AppState() = default;

void AppState::applySection(SidebarSection newSection) {
    navigation_.applySection(newSection);
}

void AppState::applySelection(const std::optional<WindowSelection>& newSelection) {
    navigation_.applySelection(newSelection);
}

void AppState::applyPageTab(PageTab tab) {
    navigation_.applyPageTab(tab);
}

void AppState::applyTranscriptFocusMs(std::optional<std::int64_t> milliseconds) {
    navigation_.applyTranscriptFocusMs(milliseconds);
}

void AppState::didDelete(const WindowSelection& item) {
    navigation_.didDelete(item);
}

void AppState::reloadSelectedMeeting(Completion completion) {
    navigation_.reloadSelectedMeeting(std::move(completion));
}

MeetingTimeline AppState::meetingTimeline() const {
    return navigation_.meetingTimeline();
}

std::optional<WindowSelection> AppState::adjacentMeeting(int offset) const {
    return navigation_.adjacentMeeting(offset);
}

void AppState::applySelectedMeeting(std::optional<Store::WholeMeeting> value) {
    navigation_.applySelectedMeeting(std::move(value));
}

std::uint64_t AppState::selectedTurnsVersion() const {
    return navigation_.selectedTurns().version();
}

std::size_t AppState::selectedTurnsUnchangedSince(std::uint64_t version) const {
    return navigation_.selectedTurns().unchangedSince(version);
}

std::uint64_t AppState::selectedMeetingVersion() const {
    return navigation_.selectedMeetingChanges().version();
}

// The current number of segments goes along with the version; with no meeting loaded it counts as
// zero.
std::size_t AppState::selectedSegmentsUnchangedSince(std::uint64_t version) const {
    const std::optional<Store::WholeMeeting>& loaded = selectedMeeting.get();
    return navigation_.selectedMeetingChanges().keptSince(version, loaded ? loaded->segments.size() : 0);
}

void AppState::recomputeSelectedTurns() {
    navigation_.recomputeSelectedTurns();
}

// Both the navigation and the notepad loader receive this method as a callback, so a meeting
// freshly read for the page and one read for the notepad get the unsaved text in the same way.
void AppState::layPendingNotes(const platform::UUID& meetingID, MeetingNotes& notes) const {
    const auto& pending = pendingNotes.get();
    const auto found = pending.find(NotesTarget::meeting(meetingID));
    if (found == pending.end()) {
        return;
    }
    // The texts are compared before the assignment below; afterwards they would be equal and the
    // revision would not rise.
    if (found->second != notes.userNotes) {
        ++notes.revision;
    }
    notes.userNotes = found->second;
}

void AppState::complete(Completion completion) const {
    postCompletion(queue_, std::move(completion));
}

// The body is posted, so it does not run inside the caller's own changes to the state. The weak
// pointer is checked in the same queue step that runs the body, since bodies capture this and must
// not run once the state is destroyed.
void AppState::startTask(std::function<void()> body) {
    queue_.async([alive = std::weak_ptr<int>(lifetime_), body = std::move(body)] {
        if (!alive.expired()) {
            body();
        }
    });
}

void AppState::showNotice(const std::string& text, platform::Clock::Duration duration,
                          std::stop_token timer) {
    notice.set(text);
    // Fixed before the work leaves the main queue, so a late start does not lengthen the notice:
    // with a duration of 3 seconds and a start 1 second late, the sleep takes the remaining 2.
    const platform::Clock::TimePoint deadline = clock_->now() + duration;
    noticeTimers_.run(timer, [this, alive = std::weak_ptr<int>(lifetime_), clock = clock_, deadline, text,
                              timer](std::stop_token sleeping) {
        // A cut-short sleep is no reason to keep the notice: only a stopped timer is.
        clock->sleepUntil(deadline, sleeping);
        queue_.async([this, alive, text, timer] {
            // Checked on the main queue rather than after the sleep, because the timer may be
            // stopped or the state destroyed while this step waits its turn.
            if (alive.expired() || timer.stop_requested()) {
                return;
            }
            // A notice with another text may have replaced this one in the meantime. If "Saved"
            // gave way to "Copied", the timer of "Saved" leaves "Copied" standing.
            if (notice.get() == text) {
                notice.set(std::nullopt);
            }
        });
    });
}

// Combines the lifecycle stored in the row with what is going on now: an enhancement of this
// meeting, the active meeting and the unclosed one. A meeting without an entry in the operations
// map counts as having no operation.
MeetingLifecycle AppState::lifecycle(const MeetingRow& row) const {
    const auto& operations = enhancementOperations.get();
    const auto operation = operations.find(row.id);
    return MeetingLifecycle::derive(row.id, row.lifecycle,
                                    operation == operations.end() ? std::nullopt
                                                                  : std::optional(operation->second),
                                    activeMeeting.get(), false, unclosedMeeting.get());
}

// Merges meetings and dictations into one list, newest first, and cuts it to the limit. Five
// meetings and four dictations make nine captures, of which the three oldest are dropped.
std::vector<RecentCapture> AppState::recentCaptures() const {
    std::vector<RecentCapture> captures;
    for (const MeetingRow& row : meetingRows.get()) {
        captures.push_back({row.startedAt, WindowSelection::meeting(row.id)});
    }
    for (const Dictation& item : dictations.get()) {
        captures.push_back({item.createdAt, WindowSelection::dictation(item.id)});
    }
    // The sort is stable and meetings were added first, so a meeting comes before a dictation of
    // the same date.
    std::stable_sort(
        captures.begin(), captures.end(),
        [](const RecentCapture& first, const RecentCapture& second) { return first.date > second.date; });
    // The size is checked first, because an iterator six past the beginning of a shorter vector
    // would be invalid.
    if (captures.size() > recentCaptureLimit) {
        captures.erase(captures.begin() + recentCaptureLimit, captures.end());
    }
    return captures;
}

// One calendar event can have several recordings. With rows starting at 9:00 and 9:30 the 9:30 one
// opens, unless the 9:00 one is the active meeting. An event without a recording opens as the
// event itself.
void AppState::openCalendarMeeting(const CalendarMeeting& meeting) {
    const std::optional<ActiveMeeting>& active = activeMeeting.get();
    const MeetingRow* chosen = nullptr;
    for (const MeetingRow& row : meetingRows.get()) {
        // A row without a calendar event holds an empty optional, which is unequal to any id, so
        // it is passed over.
        if (row.calendarEventID != meeting.id) {
            continue;
        }
        // The recording under way wins; else the latest start, the first of equal ones.
        if (active && row.id == active->id) {
            chosen = &row;
            break;
        }
        if (!chosen || row.startedAt > chosen->startedAt) {
            chosen = &row;
        }
    }
    applySelection(chosen ? WindowSelection::meeting(chosen->id) : WindowSelection::event(meeting.id));
}

std::optional<Shortcut> AppState::shortcut(Shortcuts::Slot slot) const {
    return shortcutSettings_.shortcut(slot);
}

std::optional<std::string> AppState::setShortcut(const std::optional<Shortcut>& newShortcut,
                                                 Shortcuts::Slot slot) {
    return shortcutSettings_.set(newShortcut, slot);
}

void AppState::beginRecording(Shortcuts::Slot slot) {
    shortcutSettings_.beginRecording(slot);
}

void AppState::endRecording() {
    shortcutSettings_.endRecording();
}

std::string AppState::talkHeadline() const {
    return ShortcutTeaching::headline(holdShortcut.get(), toggleShortcut.get());
}

std::string AppState::dictationTeaching() const {
    return ShortcutTeaching::dictation(holdShortcut.get(), toggleShortcut.get());
}

// The meetings are stored before anything else is worked out, since the upcoming list, the check
// of the open event and the check of the offer read them from the field. An open event that is no
// longer among them is closed.
void AppState::applyCalendar(const CalendarFeed::Snapshot& snapshot) {
    calendarInfos.set(snapshot.calendars);
    calendarAccess.set(snapshot.access);
    calendarMeetings.set(snapshot.meetings);
    recomputeUpcoming(platform::Date::now());
    const auto& current = selection.get();
    if (current && current->eventCase() &&
        !calendarHasEvent(calendarMeetings.get(), current->eventCase()->id)) {
        applySelection(std::nullopt);
        // The home speech is held back while an item is selected, so it is asked for again now
        // that the page has closed.
        refreshHomeSpeech();
    }
    const auto& offered = offer.get();
    // An offer without an event, or one whose event is still in the calendar, stays as it is.
    if (offered && offered->event && !calendarHasEvent(calendarMeetings.get(), offered->event->id)) {
        // An application's offer outlives its calendar event; an offer the event alone raised does not.
        applyOffer(offered->source.empty() ? std::nullopt
                                           : std::optional(Offer{offered->source, std::nullopt}));
    }
}

void AppState::applyMeetingRows(const std::vector<MeetingRow>& rows) {
    if (rows == meetingRows.get()) {
        return;
    }
    // Refers to the rows still stored, so the comparison has to finish before meetingRows is set
    // below.
    const std::vector<MeetingRow>& stored = meetingRows.get();
    for (const MeetingRow& row : rows) {
        const auto before = std::find_if(stored.begin(), stored.end(),
                                         [&](const MeetingRow& candidate) { return candidate.id == row.id; });
        const std::optional<platform::Date> endedBefore =
            before == stored.end() ? std::nullopt : before->endedAt;
        // Cached speech is dropped when the end of a meeting has changed, as when a recording
        // finishes and its empty end becomes a time. A row not stored before counts as having had
        // no end: a new running meeting drops nothing, a new ended one drops its entry.
        if (row.endedAt != endedBefore) {
            speechCache.erase(row.id);
        }
    }
    meetingRows.set(rows);
    // Both steps read meetingRows, so they follow its update. A newly recorded event leaves the
    // upcoming list this way.
    refreshHomeSpeech();
    recomputeUpcoming(platform::Date::now());
}

void AppState::applyVocabulary(const std::vector<VocabularyEntry>& entries) {
    if (entries == vocabulary.get()) {
        return;
    }
    vocabulary.set(entries);
    // The open meeting's turns are rebuilt from the copy already loaded, while the notepad's
    // meeting is loaded again in a posted task, and just when the notepad has a target.
    recomputeSelectedTurns();
    if (notepadTargetID.get()) {
        startTask([this] { reloadNotepadMeeting(std::nullopt); });
    }
}

// Keeps the calendar's order and leaves out events that have a recording or have ended. A meeting
// under way stays until its end; one that ends at 10:00 is gone when now is exactly 10:00.
void AppState::recomputeUpcoming(platform::Date now) {
    std::unordered_set<std::string> recorded;
    for (const MeetingRow& row : meetingRows.get()) {
        if (row.calendarEventID) {
            recorded.insert(*row.calendarEventID);
        }
    }
    std::vector<CalendarMeeting> still;
    for (const CalendarMeeting& meeting : calendarMeetings.get()) {
        if (meeting.end > now && !recorded.contains(meeting.id)) {
            still.push_back(meeting);
        }
    }
    upcoming.set(std::move(still));
}

void AppState::applyOffer(const std::optional<Offer>& newOffer) {
    offer.set(newOffer);
}

void AppState::applySystemAudio(std::optional<bool> value) {
    systemAudio.set(value);
}

void AppState::applyMinute(platform::Date date) {
    if (date == minute.get()) {
        return;
    }
    // Compared before the field is overwritten, because the former minute is needed. Going from
    // 23:59 to 00:00 makes it a new day, on which the home speech covers other meetings and starts
    // with an empty cache.
    const bool sameDay = sameCalendarDay(platform::Calendar::current(), minute.get(), date);
    minute.set(date);
    if (!sameDay) {
        speechCache.clear();
        refreshHomeSpeech();
    }
}

// The build in progress is stopped before the conditions are checked, so leaving the home section,
// opening an item or typing a query also ends it. A new build starts just when the window is
// visible, home is shown with nothing selected or searched, and the store is open.
void AppState::refreshHomeSpeech() {
    if (speechTask) {
        speechTask->request_stop();
    }
    std::shared_ptr<Store> opened = store.get();
    if (!windowVisible.get() || section.get() != SidebarSection::home || selection.get() ||
        !searchQuery.get().empty() || !opened) {
        return;
    }
    // Read so that an observer of the home speech follows the minute; the day itself is the clock's.
    minute.get();
    const platform::Calendar calendar = platform::Calendar::current();
    // Today's bounds, found once rather than two calendar questions for each row of a long list.
    const platform::Date todayStart = calendar.startOfDay(platform::Date::now());
    // Asked of the calendar instead of adding 24 hours, because a day on which the clocks change
    // lasts 23 or 25.
    const platform::Date tomorrowStart = calendar.startOfDay(calendar.addingDays(1, todayStart));
    std::vector<MeetingRow> today;
    for (const MeetingRow& row : meetingRows.get()) {
        // The start of today is included and that of tomorrow is not, so a meeting at midnight
        // belongs to the day it begins.
        if (row.startedAt >= todayStart && row.startedAt < tomorrowStart) {
            today.push_back(row);
        }
    }
    TaskHandle task;
    // Kept before the build starts, so that the next call can stop it.
    speechTask = task;
    homeSpeechBuilder_.start(std::move(today), std::move(opened), task.get_token());
}

// ---- Active meeting and notepad ----

std::optional<NotepadContent> AppState::notepad() const {
    // Hidden for the meeting the user closed it for, and while the key main window shows that meeting.
    const auto hidden = [this](const platform::UUID& id) {
        if (notepadClosedID.get() == id) {
            return true;
        }
        const auto& current = selection.get();
        // Selecting the meeting is not enough to hide its notepad: when the main window is not the
        // key window, the notepad stays.
        return windowKey.get() && current && current->isMeeting(id);
    };
    const auto& active = activeMeeting.get();
    // A recording comes before an ended meeting. An active meeting in another state is not shown
    // itself and leaves the place to the ended one.
    if (active && active->state == Meeting::State::recording) {
        // A hidden recording leaves the notepad empty instead of falling back to the ended meeting
        // below.
        if (hidden(active->id)) {
            return std::nullopt;
        }
        return NotepadContent::recording(*active);
    }
    if (const auto& ended = notepadEnded.get()) {
        if (hidden(ended->id)) {
            return std::nullopt;
        }
        return NotepadContent::ended(*ended);
    }
    return std::nullopt;
}

void AppState::applyActiveMeeting(const std::optional<ActiveMeeting>& meeting) {
    if (meeting == activeMeeting.get()) {
        return;
    }
    // Read before activeMeeting is replaced, to tell a new recording from a change to the same
    // one.
    const std::optional<platform::UUID> formerID =
        activeMeeting.get() ? std::optional(activeMeeting.get()->id) : std::nullopt;
    activeMeeting.set(meeting);
    // Just a recording with a new id resets the notepad. When the same meeting goes to another
    // state and back to recording, its chat, tab and loaded data stay.
    if (meeting && meeting->state == Meeting::State::recording && meeting->id != formerID) {
        notepadMeetingStarted();
        notepadTargetID.set(meeting->id);
        // The former meeting's data goes at once, so that it is not shown for the new recording
        // until the posted load is done.
        if (notepadMeeting.get()) {
            notepadMeeting.set(std::nullopt);
        }
        startTask([this] { reloadNotepadMeeting(std::nullopt); });
        return;
    }
    // The ended meeting has to be stored through applyNotepadEnded before the active one is
    // cleared here. In the other order notepadEnded is still empty, and the notepad's target and
    // data are dropped.
    if (!meeting) {
        // An ended meeting keeps its target and data, so the notepad goes on showing it.
        if (notepadEnded.get()) {
            return;
        }
        notepadTargetID.set(std::nullopt);
        if (notepadMeeting.get()) {
            notepadMeeting.set(std::nullopt);
        }
    }
}

// Changes the state within a copy of the active meeting and leaves the notepad's target, data and
// tab alone. Without an active meeting it does nothing.
void AppState::applyActiveMeetingState(Meeting::State state) {
    const auto& active = activeMeeting.get();
    if (!active || active->state == state) {
        return;
    }
    ActiveMeeting changed = *active;
    changed.state = state;
    activeMeeting.set(std::move(changed));
}

// Resets the panel to closed chat and the notes tab for a new recording. The target and the loaded
// meeting are left to applyActiveMeeting, which sets them right after.
void AppState::notepadMeetingStarted() {
    if (notepadChatOpen.get()) {
        notepadChatOpen.set(false);
    }
    if (!notepadChat.get().empty()) {
        notepadChat.set({});
    }
    if (notepadChatFocusMs.get()) {
        notepadChatFocusMs.set(std::nullopt);
    }
    // If it stayed, notepad() would fall back to the former meeting as soon as the new one left
    // the recording state, and applyActiveMeeting would keep the target for it.
    if (notepadEnded.get()) {
        notepadEnded.set(std::nullopt);
    }
    if (notepadClosedID.get()) {
        notepadClosedID.set(std::nullopt);
    }
    if (notepadTab.get() != PageTab::notes) {
        notepadTab.set(PageTab::notes);
    }
}

void AppState::closeNotepad() {
    // Asked first, while notepadEnded is still set, since the id to mark as closed comes from what
    // is shown. A notepad that is already hidden leaves the mark unchanged.
    if (const auto shown = notepad()) {
        notepadClosedID.set(shown->id());
    }
    if (!notepadEnded.get()) {
        // A recording's notepad only hides; the recording and its data go on.
        return;
    }
    notepadEnded.set(std::nullopt);
    notepadTargetID.set(std::nullopt);
    if (notepadMeeting.get()) {
        notepadMeeting.set(std::nullopt);
    }
}

// Brings back a meeting that was merely hidden. An ended meeting that closeNotepad has dropped
// does not return, because its entry is gone and not just marked.
void AppState::reopenNotepad() {
    if (notepadClosedID.get()) {
        notepadClosedID.set(std::nullopt);
    }
}

void AppState::applyNotepadEnded(const std::optional<EndedMeeting>& ended) {
    if (ended != notepadEnded.get()) {
        notepadEnded.set(ended);
    }
}

void AppState::applyNotepadTab(PageTab tab) {
    if (notepadTab.get() != tab) {
        notepadTab.set(tab);
    }
}

void AppState::reloadNotepadMeeting(const std::optional<platform::UUID>& meetingID, Completion completion) {
    notepadMeetingLoader_->reload(meetingID, std::move(completion));
}

// ---- Search and chat panels ----

void AppState::applySearchQuery(const std::string& query) {
    if (query == searchQuery.get()) {
        return;
    }
    // Set before the home speech is refreshed, which reads the query: with text in it the running
    // build stops and no new one starts, and once it is empty the speech can be built again.
    searchQuery.set(query);
    listSelection.set(std::nullopt);
    refreshHomeSpeech();
    if (!askState.get().isIdle()) {
        askState.set(AskState::idle());
    }
    sidebarSearch_->start(query, store.get());
}

// Being in the set is what switches a dictation to its original text. Showing one twice or hiding
// one that is not shown leaves the set as it was.
void AppState::showOriginal(bool show, const platform::UUID& dictationID) {
    originalDictations.modify([&](std::unordered_set<platform::UUID>& shown) {
        if (show) {
            shown.insert(dictationID);
        } else {
            shown.erase(dictationID);
        }
    });
}

// In the chat methods compact stands for the notepad's panel, and its absence for the one on the
// main window's page.
void AppState::setChatOpen(bool open, bool compact) {
    Tracked<bool>& field = compact ? notepadChatOpen : pageChatOpen;
    if (field.get() != open) {
        field.set(open);
    }
}

void AppState::observeChat(const platform::UUID& meetingID, bool compact, std::stop_token stop,
                           Completion completion) {
    chatPanelObserver_->observe(store.get(), meetingID, compact, std::move(stop), std::move(completion));
}

// A compact citation stays in the notepad by switching its tab, except for a passage, which opens
// its meeting in the main window as any citation from the page does.
void AppState::openChatCitation(const ChatCitation& citation, bool compact) {
    const ChatCitation::Source::Case source = citation.source.value();
    if (compact && source != ChatCitation::Source::passage) {
        switch (source) {
        case ChatCitation::Source::notes:
            applyNotepadTab(PageTab::notes);
            break;
        case ChatCitation::Source::enhanced:
            applyNotepadTab(PageTab::enhanced);
            break;
        default:
            applyNotepadTab(PageTab::transcript);
            break;
        }
        // Set also when the citation has no time, which clears the focus of an earlier one.
        notepadChatFocusMs.set(citation.startMs);
        return;
    }
    // Selecting another meeting closes the page's chat and empties the page, so the focus and the
    // tab are applied afterwards.
    applySelection(WindowSelection::meeting(citation.meetingID));
    applyTranscriptFocusMs(citation.startMs);
    // The time gives the first choice of tab and the source may then override it. A notes citation
    // at 65000 ms goes to the transcript and then to the notes; a passage stays on the transcript
    // if it has a time and on the enhanced tab if not.
    applyPageTab(citation.startMs ? PageTab::transcript : PageTab::enhanced);
    if (source == ChatCitation::Source::notes) {
        applyPageTab(PageTab::notes);
    } else if (source == ChatCitation::Source::enhanced) {
        applyPageTab(PageTab::enhanced);
    }
}

// ---- Notes saving ----

void AppState::saveNotes(const std::string& text, const platform::UUID& meetingID) {
    // The copies on screen take the text at once, while the write to the store waits for the
    // debounce. The page and the notepad can show the same meeting, so both are looked at.
    if (const auto& selected = selectedMeeting.get(); selected && selected->meeting.id == meetingID) {
        // Only the notes are copied: a long meeting's segments are not, on each pause in typing.
        MeetingNotes notes = selected->notes;
        if (takeUserNotes(notes, text)) {
            navigation_.applySelectedNotes(std::move(notes));
        }
    }
    if (const auto& shown = notepadMeeting.get(); shown && shown->meeting.id == meetingID) {
        NotepadMeeting changed = *shown;
        if (takeUserNotes(changed.notes, text)) {
            notepadMeeting.set(std::move(changed));
        }
    }
    // Runs whether or not a copy on screen has changed, so text for a meeting that is not loaded
    // is handed to the saver too.
    debounceNotes(text, NotesTarget::meeting(meetingID));
}

void AppState::saveNotes(const std::string& text) {
    if (const auto& selected = selectedMeeting.get()) {
        // The id is copied because the call changes selectedMeeting and goes on using the id
        // afterwards; a reference into the old value could be left dangling.
        saveNotes(text, platform::UUID(selected->meeting.id));
    }
}

void AppState::debounceNotes(const std::string& text, const NotesTarget& target) {
    notesSaver_->debounce(text, target);
}

void AppState::flushNotes(const std::optional<NotesTarget>& target, std::function<void(bool)> completion) {
    notesSaver_->flush(target, std::move(completion));
}

// Reloads one after the other: the page's copy if the meeting is selected, then the notepad's. The
// completion is passed to the second reload, so it waits for both.
void AppState::reloadMeetingCopies(const platform::UUID& meetingID, Completion completion) {
    const auto reloadNotepad = [this, meetingID, completion = std::move(completion)] {
        reloadNotepadMeeting(meetingID, completion);
    };
    const auto& current = selection.get();
    if (current && current->isMeeting(meetingID)) {
        reloadSelectedMeeting(reloadNotepad);
    } else {
        reloadNotepad();
    }
}

// The two overloads are told apart by the id's type, a UUID for a meeting and a string for an
// event, and NotesTarget keeps the two kinds apart as keys.
std::optional<std::string> AppState::notesSaveFailure(const platform::UUID& meetingID) const {
    return notesSaver_->failure(NotesTarget::meeting(meetingID));
}

std::optional<std::string> AppState::notesSaveFailure(const std::string& eventID) const {
    return notesSaver_->failure(NotesTarget::event(eventID));
}

// A loader compares this count before and after its read; if it has grown, the copy read may be
// older than the saved notes.
std::uint64_t AppState::notesWritesDone(const platform::UUID& meetingID) const {
    return notesSaver_->writesDone(meetingID);
}

bool AppState::hasPendingNotes(const platform::UUID& meetingID) const {
    return notesSaver_->isPending(NotesTarget::meeting(meetingID));
}

std::int64_t AppState::notesEditRevision(const platform::UUID& meetingID) const {
    return notesSaver_->editRevision(NotesTarget::meeting(meetingID));
}

std::optional<EnhancementOperation> AppState::enhancementOperation(const platform::UUID& meetingID) const {
    const auto& operations = enhancementOperations.get();
    const auto found = operations.find(meetingID);
    return found == operations.end() ? std::nullopt : std::optional(found->second);
}

// An empty operation removes the entry, so the map holds just the meetings that have one, which
// lifecycle relies on. Removing an operation that is not there returns early, because both sides
// compare as empty.
void AppState::applyEnhancementOperation(const std::optional<EnhancementOperation>& operation,
                                         const platform::UUID& meetingID) {
    if (enhancementOperation(meetingID) == operation) {
        return;
    }
    enhancementOperations.modify([&](auto& operations) {
        if (operation) {
            // Replaces an existing entry; a plain insert would keep the old operation.
            operations.insert_or_assign(meetingID, *operation);
        } else {
            operations.erase(meetingID);
        }
    });
}

void AppState::attachEventNotes(const std::string& eventID, const platform::UUID& meetingID,
                                const std::vector<std::string>& attendees,
                                std::function<void(std::exception_ptr)> completion) {
    eventNotesAttachment_->attach(eventID, meetingID, attendees, std::move(completion));
}

} // namespace tamsel::app
