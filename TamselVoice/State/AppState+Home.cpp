// What the home page reads and does beyond the fields: the recent captures and opening a calendar meeting.
#include <algorithm>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Home/RecentCapture.h"

namespace tamsel::app {

namespace {

constexpr std::size_t recentCaptureLimit = 6;

} // namespace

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

} // namespace tamsel::app
