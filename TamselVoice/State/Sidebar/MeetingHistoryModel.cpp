/*
 * Turns the meeting timeline into the flat list of headings, rows and now marker that the sidebar
 * shows, and decides when that list shows and scrolls. The list is built from arguments alone; the
 * overload over the UI state gathers them and reads the clock once, so all entries of one list are
 * dated against the same moment. Recorded meetings go through one helper, whether they are in
 * focus or in a day group.
 */
#include "TamselVoice/State/Sidebar/MeetingHistoryModel.h"

#include "Platform/Text/DateSkeleton.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Meetings/MeetingMinutes.h"
#include "TamselVoice/State/Pages/MeetingRowsModel.h"

namespace tamsel::app {
namespace {

// The locale's short time style ("3:00 PM" in US English, with its narrow no-break space).
std::string historyShortTime(const platform::Date& date, const platform::Calendar& calendar) {
    // The "j" in the skeleton leaves the choice of a 12-hour or 24-hour clock to the locale.
    return platform::formattedDate(date, "jmm", calendar);
}

MeetingHistoryModel::Row recordedRow(const MeetingRow& row, const std::optional<WindowSelection>& selection,
                                     const std::optional<ActiveMeeting>& active,
                                     const MeetingHistoryModel::LifecycleOf& lifecycleOf,
                                     const platform::Date& now, const platform::Calendar& calendar) {
    const WindowSelection item = WindowSelection::meeting(row.id);
    const MeetingLifecycle lifecycle = lifecycleOf(row);
    // The values follow the order of Row's fields. A live meeting whose lifecycle is notClosed
    // loses its live mark, and Delete is disabled only while the active meeting has this row's id.
    return {item,
            row.title,
            MeetingHistoryModel::recordedMetadata(row, lifecycle, now, calendar),
            MeetingRowsModel::isLive(row, active) && lifecycle.value() != MeetingLifecycle::Case::notClosed,
            selection == item,
            !(active && active->id == row.id)};
}

} // namespace

bool MeetingHistoryModel::shows(const std::optional<WindowSelection>& selection, SidebarSection section,
                                const std::string& searchQuery, const MeetingTimeline& timeline) {
    if (timeline.items().empty()) {
        return false;
    }
    // An open meeting or event page wins over the section and the search text, so typing a query
    // does not by itself hide the history beside that page.
    if (selection && (selection->meetingCase() || selection->eventCase())) {
        return true;
    }
    return section == SidebarSection::meetings && searchQuery.empty();
}

std::string MeetingHistoryModel::recordedMetadata(const MeetingRow& row, const MeetingLifecycle& lifecycle,
                                                  const platform::Date& now,
                                                  const platform::Calendar& calendar) {
    switch (lifecycle.value()) {
    case MeetingLifecycle::Case::recording:
    case MeetingLifecycle::Case::outlineChanged:
    case MeetingLifecycle::Case::ready:
    case MeetingLifecycle::Case::generate:
        return historyShortTime(row.startedAt, calendar) + "  " + meetingMinutes(row, now);
    // The remaining statuses replace the time and length with their message. A status added later
    // lands here too, unless it is listed above.
    default:
        return lifecycle.message();
    }
}

std::string MeetingHistoryModel::upcomingMetadata(const CalendarMeeting& event, const platform::Date& now,
                                                  const platform::Calendar& calendar) {
    return Timeline::dayTitle(event.start, now, calendar) + " \u00B7 " +
           historyShortTime(event.start, calendar);
}

std::vector<MeetingHistoryModel::Entry>
MeetingHistoryModel::entries(const MeetingTimeline& timeline, const std::optional<WindowSelection>& selection,
                             const std::optional<ActiveMeeting>& active, const LifecycleOf& lifecycleOf,
                             const platform::Date& now, const platform::Calendar& calendar) {
    std::vector<Entry> result;
    // The focus group is optional. Without it there is no now line either, and the list starts
    // with the first day's heading.
    if (timeline.focus) {
        if (const auto* recorded = std::get_if<TimelineItem::Recorded>(&timeline.focus->value())) {
            // The heading uses the same notClosed test that takes the live mark off the row, so
            // "Recording stopped" never stands above a row marked live.
            const bool closing = lifecycleOf(recorded->row).value() == MeetingLifecycle::Case::notClosed;
            result.push_back(Heading{closing ? "Recording stopped" : "Recording", 0});
            result.push_back(recordedRow(recorded->row, selection, active, lifecycleOf, now, calendar));
        } else {
            // Any focus that is not recorded must be an upcoming event; std::get throws for
            // another alternative.
            const CalendarMeeting& event = std::get<TimelineItem::Upcoming>(timeline.focus->value()).meeting;
            const WindowSelection item = WindowSelection::event(event.id);
            result.push_back(Heading{"Next meeting", 0});
            // An upcoming row is never live, and its empty last value means no context menu, which
            // differs from false, a menu with Delete disabled.
            result.push_back(
                Row{item, event.title, upcomingMetadata(event, now, calendar), false, selection == item, {}});
        }
        result.push_back(NowLine{});
    }
    for (std::size_t index = 0; index < timeline.recordedDays.size(); ++index) {
        const DayGroup<MeetingRow>& day = timeline.recordedDays[index];
        // Only the first day group goes without the extra space, even when it follows the now
        // line: three days get 0, 8 and 8.
        result.push_back(Heading{Timeline::dayTitle(day.day, now, calendar), index == 0 ? 0.0 : 8.0});
        for (const MeetingRow& row : day.items) {
            result.push_back(recordedRow(row, selection, active, lifecycleOf, now, calendar));
        }
    }
    return result;
}

// The timeline reads the minute tick, so the entries are made again each minute; "now" is the clock's.
std::vector<MeetingHistoryModel::Entry> MeetingHistoryModel::entries(const AppState& state,
                                                                     const platform::Calendar& calendar) {
    // The lambda holds the state by reference, which is enough because it is called only while the
    // list is being built and no entry keeps it.
    return entries(
        state.meetingTimeline(), state.selection.get(), state.activeMeeting.get(),
        [&state](const MeetingRow& row) { return state.lifecycle(row); }, platform::Date::now(), calendar);
}

MeetingHistoryModel::Scroll
MeetingHistoryModel::onSelection(const std::optional<WindowSelection>& selection) {
    return selection ? Scroll::selection : Scroll::top;
}

MeetingHistoryModel::Scroll MeetingHistoryModel::onFocus(const std::optional<std::string>& previousFocusID,
                                                         const std::optional<std::string>& focusID,
                                                         const std::optional<WindowSelection>& selection) {
    // All three conditions must hold: going from no focus to "a" with no page open scrolls to the
    // top, while going from "a" to "b", or from "a" to none, leaves the list where it is.
    return !previousFocusID && focusID && !selection ? Scroll::top : Scroll::none;
}

} // namespace tamsel::app
