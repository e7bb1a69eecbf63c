#include "TamselVoice/State/AppState.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

#include "Core/Dictation/Shortcuts/Shortcuts.h"
#include "Platform/Concurrency/WorkerPool.h"
#include "Platform/Text/Calendar.h"
#include "TamselVoice/State/Home/RecentCapture.h"
#include "TamselVoice/State/Meetings/MeetingLifecycle.h"
#include "TamselVoice/State/ShortcutTeaching.h"

namespace tamsel::app {

namespace {

constexpr std::size_t recentCaptureLimit = 6;

bool calendarHasEvent(const std::vector<CalendarMeeting>& meetings, const std::string& eventID) {
    return std::any_of(meetings.begin(), meetings.end(),
                       [&](const CalendarMeeting& meeting) { return meeting.id == eventID; });
}

bool sameCalendarDay(const platform::Calendar& calendar, const platform::Date& first,
                     const platform::Date& second) {
    return calendar.startOfDay(first) == calendar.startOfDay(second);
}

} // namespace

AppState::AppState()
    : AppState(platform::MainQueue::shared(), platform::WorkerPool::shared(),
               platform::ContinuousClock::shared(), platform::UserDefaults::standard()) {}

AppState::AppState(platform::MainQueue& queue, platform::Executor& executor,
                   std::shared_ptr<platform::Clock> clock, platform::UserDefaults& defaults)
    : holdShortcut(registrar, Shortcuts::shortcut(Shortcuts::Slot::hold, defaults)),
      toggleShortcut(registrar, Shortcuts::shortcut(Shortcuts::Slot::toggle, defaults)),
      minute(registrar, platform::Date::now()), queue_(queue), executor_(executor), clock_(std::move(clock)),
      shortcutSettings_({holdShortcut, toggleShortcut, recordingSlot, shortcutRefusal}, defaults, queue),
      homeSpeechBuilder_(homeSpeech, speechCache, queue, executor), navigation_(*this) {}

AppState::~AppState() {
    lifetimeStop_.request_stop();
    offMainThreads_.waitForAll();
}

void AppState::runOffMain(std::stop_token stop, std::function<void(std::stop_token)> job) {
    offMainThreads_.run([stop = std::move(stop), owner = lifetimeStop_.get_token(), job = std::move(job)] {
        std::stop_source either;
        const std::stop_callback byCaller(stop, [&either] { either.request_stop(); });
        const std::stop_callback byOwner(owner, [&either] { either.request_stop(); });
        job(either.get_token());
    });
}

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

void AppState::recomputeSelectedTurns() {
    navigation_.recomputeSelectedTurns();
}

void AppState::layPendingNotes(const platform::UUID& meetingID, MeetingNotes& notes) const {
    const auto& pending = pendingNotes.get();
    const auto found = pending.find(NotesTarget::meeting(meetingID));
    if (found == pending.end()) {
        return;
    }
    if (found->second != notes.userNotes) {
        ++notes.revision;
    }
    notes.userNotes = found->second;
}

void AppState::complete(Completion completion) const {
    if (completion) {
        queue_.async(std::move(completion));
    }
}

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
    const platform::Clock::TimePoint deadline = clock_->now() + duration;
    runOffMain(timer, [this, alive = std::weak_ptr<int>(lifetime_), clock = clock_, deadline, text,
                       timer](std::stop_token sleeping) {
        // A cut-short sleep is no reason to keep the notice: only a stopped timer is.
        clock->sleepUntil(deadline, sleeping);
        queue_.async([this, alive, text, timer] {
            if (alive.expired() || timer.stop_requested()) {
                return;
            }
            if (notice.get() == text) {
                notice.set(std::nullopt);
            }
        });
    });
}

MeetingLifecycle AppState::lifecycle(const MeetingRow& row) const {
    const auto& operations = enhancementOperations.get();
    const auto operation = operations.find(row.id);
    return MeetingLifecycle::derive(row.id, row.lifecycle,
                                    operation == operations.end() ? std::nullopt
                                                                  : std::optional(operation->second),
                                    activeMeeting.get(), false);
}

std::vector<RecentCapture> AppState::recentCaptures() const {
    std::vector<RecentCapture> captures;
    for (const MeetingRow& row : meetingRows.get()) {
        captures.push_back({row.startedAt, WindowSelection::meeting(row.id)});
    }
    for (const Dictation& item : dictations.get()) {
        captures.push_back({item.createdAt, WindowSelection::dictation(item.id)});
    }
    std::stable_sort(
        captures.begin(), captures.end(),
        [](const RecentCapture& first, const RecentCapture& second) { return first.date > second.date; });
    if (captures.size() > recentCaptureLimit) {
        captures.erase(captures.begin() + recentCaptureLimit, captures.end());
    }
    return captures;
}

void AppState::openCalendarMeeting(const CalendarMeeting& meeting) {
    const std::optional<ActiveMeeting>& active = activeMeeting.get();
    const MeetingRow* chosen = nullptr;
    for (const MeetingRow& row : meetingRows.get()) {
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

void AppState::applyCalendar(const CalendarFeed::Snapshot& snapshot) {
    calendarInfos.set(snapshot.calendars);
    calendarAccess.set(snapshot.access);
    calendarMeetings.set(snapshot.meetings);
    recomputeUpcoming(platform::Date::now());
    const auto& current = selection.get();
    if (current && current->eventCase() &&
        !calendarHasEvent(calendarMeetings.get(), current->eventCase()->id)) {
        applySelection(std::nullopt);
        refreshHomeSpeech();
    }
    const auto& offered = offer.get();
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
    const std::vector<MeetingRow>& stored = meetingRows.get();
    for (const MeetingRow& row : rows) {
        const auto before = std::find_if(stored.begin(), stored.end(),
                                         [&](const MeetingRow& candidate) { return candidate.id == row.id; });
        const std::optional<platform::Date> endedBefore =
            before == stored.end() ? std::nullopt : before->endedAt;
        if (row.endedAt != endedBefore) {
            speechCache.erase(row.id);
        }
    }
    meetingRows.set(rows);
    refreshHomeSpeech();
    recomputeUpcoming(platform::Date::now());
}

void AppState::applyVocabulary(const std::vector<VocabularyEntry>& entries) {
    if (entries == vocabulary.get()) {
        return;
    }
    vocabulary.set(entries);
    recomputeSelectedTurns();
    if (notepadTargetID.get()) {
        startTask([this] { reloadNotepadMeeting(std::nullopt); });
    }
}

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
    const bool sameDay = sameCalendarDay(platform::Calendar::current(), minute.get(), date);
    minute.set(date);
    if (!sameDay) {
        speechCache.clear();
        refreshHomeSpeech();
    }
}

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
    const platform::Date now = platform::Date::now();
    std::vector<MeetingRow> today;
    for (const MeetingRow& row : meetingRows.get()) {
        if (sameCalendarDay(calendar, row.startedAt, now)) {
            today.push_back(row);
        }
    }
    TaskHandle task;
    speechTask = task;
    homeSpeechBuilder_.start(std::move(today), std::move(opened), task.get_token());
}

} // namespace tamsel::app
