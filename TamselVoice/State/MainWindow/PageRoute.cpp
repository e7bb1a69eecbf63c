/*
 * Turns the observable UI state into one page value, gives that page its key, and carries out
 * Escape on a detail page. A selected meeting or event routes to Empty until its data has arrived,
 * so a page is built only from matching data. Escape works through the same state: it clears the
 * selection, and the next routing falls back to the query or the section.
 */
#include "TamselVoice/State/MainWindow/PageRoute.h"

#include <algorithm>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

PageRoute::Page PageRoute::route(const AppState& state) {
    const std::optional<WindowSelection>& selection = state.selection.get();
    if (!selection) {
        if (!state.searchQuery.get().empty()) {
            return Search{};
        }
        switch (state.section.get().value()) {
        case SidebarSection::home:
            return Home{};
        case SidebarSection::meetings:
            return Meetings{};
        case SidebarSection::dictations:
            return Dictations{};
        case SidebarSection::vocabulary:
            return Vocabulary{};
        case SidebarSection::about:
            return About{};
        }
        return Home{};
    }
    if (selection->dictationCase()) {
        return Dictations{};
    }
    if (const auto* event = selection->eventCase()) {
        const auto& meetings = state.calendarMeetings.get();
        const auto found =
            std::find_if(meetings.begin(), meetings.end(),
                         [&](const CalendarMeeting& meeting) { return meeting.id == event->id; });
        // An event that is no longer in the calendar list falls back to the meetings page; Empty
        // would leave the column blank.
        if (found == meetings.end()) {
            return Meetings{};
        }
        const std::optional<std::string>& notes = state.selectedEventNotes.get();
        if (!notes) {
            return Empty{};
        }
        return Event{*found, *notes};
    }
    // The dictation and event cases have returned by now, so the meeting case is taken without a
    // null check.
    const platform::UUID& id = selection->meetingCase()->id;
    const auto& loaded = state.selectedMeeting.get();
    // The loaded meeting can still be the one selected before; comparing ids keeps it from showing
    // under the new id.
    if (!loaded || loaded->meeting.id != id) {
        return Empty{};
    }
    std::optional<ActiveMeeting> active = state.activeMeeting.get();
    // A recording of another meeting is dropped, so its changes don't make this page compare
    // unequal.
    if (active && active->id != id) {
        active.reset();
    }
    return Meeting{id, std::move(active)};
}

std::string PageRoute::identity(const Page& page) {
    if (const auto* event = std::get_if<Event>(&page)) {
        return "event:" + event->event.id;
    }
    if (const auto* meeting = std::get_if<Meeting>(&page)) {
        return "meeting:" + meeting->id.uuidString();
    }
    // The index is the alternative's position in Page, so Home gives "page:1"; reordering the
    // variant changes these keys.
    return "page:" + std::to_string(page.index());
}

void PageRoute::escapeFromDetail(AppState& state, bool meetingPage) {
    if (meetingPage && state.pageChatOpen.get()) {
        state.pageChatOpen.set(false);
        return;
    }
    state.applySelection(std::nullopt);
    state.refreshHomeSpeech();
}

} // namespace tamsel::app
