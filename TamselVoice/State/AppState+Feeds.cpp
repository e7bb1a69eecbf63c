// What the services feed in: calendar snapshots, meeting rows, the vocabulary, the offer, the minute tick,
// and the home page's speech spans built from them.
#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

#include "Platform/Text/Calendar.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Detail/TranscriptPageValues.h"

namespace tamsel::app {

namespace {

// Segments closer than this that say the same are one segment heard twice.
constexpr std::int64_t homeSpeechDedupeWindowMs = 500;

bool calendarHasEvent(const std::vector<CalendarMeeting>& meetings, const std::string& eventID) {
    return std::any_of(meetings.begin(), meetings.end(),
                       [&](const CalendarMeeting& meeting) { return meeting.id == eventID; });
}

bool sameCalendarDay(const platform::Calendar& calendar, const platform::Date& first,
                     const platform::Date& second) {
    return calendar.startOfDay(first) == calendar.startOfDay(second);
}

// One meeting's speech placed on the wall clock, a span per segment heard once; none when it cannot be
// read. Runs off the main thread: the de-duplication of a long meeting takes a while.
std::optional<std::vector<SpeechSpan>> speechSpansOfMeeting(const Store& store, const MeetingRow& row) {
    std::optional<Store::WholeMeeting> loaded = store.meeting(row.id);
    if (!loaded) {
        return std::nullopt;
    }
    return TranscriptPageValues::speechSpans(Transcript::dedupe(loaded->segments, homeSpeechDedupeWindowMs),
                                             row.startedAt);
}

} // namespace

// The rows of today's meetings still to build, and the spans built so far.
struct AppState::HomeSpeechRun {
    std::stop_token stop;
    std::shared_ptr<Store> store;
    std::vector<MeetingRow> rows;
    std::size_t next = 0;
    std::vector<SpeechSpan> spans;
};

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
    auto run = std::make_shared<HomeSpeechRun>();
    for (const MeetingRow& row : meetingRows.get()) {
        if (sameCalendarDay(calendar, row.startedAt, now)) {
            run->rows.push_back(row);
        }
    }
    TaskHandle task;
    speechTask = task;
    run->stop = task.get_token();
    run->store = std::move(opened);
    startTask([this, run] { continueHomeSpeech(run); });
}

void AppState::continueHomeSpeech(std::shared_ptr<HomeSpeechRun> run) {
    if (run->stop.stop_requested()) {
        return;
    }
    while (run->next < run->rows.size()) {
        const auto cached = speechCache.find(run->rows[run->next].id);
        if (cached == speechCache.end()) {
            break;
        }
        run->spans.insert(run->spans.end(), cached->second.begin(), cached->second.end());
        ++run->next;
    }
    if (run->next == run->rows.size()) {
        if (!run->stop.stop_requested()) {
            homeSpeech.set(std::move(run->spans));
        }
        return;
    }
    await([store = run->store, row = run->rows[run->next]] { return speechSpansOfMeeting(*store, row); },
          [this, run](Awaited<std::optional<std::vector<SpeechSpan>>>& result) {
              // A newer rebuild has taken over: this one caches and shows nothing more.
              if (run->stop.stop_requested()) {
                  return;
              }
              const MeetingRow& row = run->rows[run->next++];
              std::optional<std::vector<SpeechSpan>> spans;
              try {
                  spans = std::move(result.get());
              } catch (...) {
                  // Skipped, and read again by the next rebuild since nothing is cached for it.
              }
              if (spans) {
                  run->spans.insert(run->spans.end(), spans->begin(), spans->end());
                  speechCache[row.id] = std::move(*spans);
              }
              continueHomeSpeech(run);
          });
}

} // namespace tamsel::app
