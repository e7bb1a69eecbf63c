#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Core/Model/MeetingRow.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Text/Calendar.h"
#include "TamselVoice/State/ActiveMeeting.h"
#include "TamselVoice/State/MeetingLifecycle.h"
#include "TamselVoice/State/SidebarSection.h"
#include "TamselVoice/State/Timeline.h"
#include "TamselVoice/State/WindowSelection.h"

namespace tamsel::app {

class AppState;

// The meeting history in the sidebar, decided without a display: whether it shows, its entries from top
// to bottom, and where it scrolls when the open page or the focus item changes.
namespace MeetingHistoryModel {

// On an open meeting or event page whenever the timeline has an item; otherwise only on the Meetings
// section with no search text and a timeline that is not empty.
bool shows(const std::optional<WindowSelection>& selection, SidebarSection section,
           const std::string& searchQuery, const MeetingTimeline& timeline);

// A group heading; later day groups stand 8 further from what is above them.
struct Heading {
    std::string text;
    double extraTop = 0;
    friend bool operator==(const Heading&, const Heading&) = default;
};
// One clickable row. A recorded row has a context menu whose Delete is enabled unless its meeting is
// the active one; the next calendar meeting's row has none.
struct Row {
    WindowSelection selection;
    std::string title;
    std::string metadata;
    bool live = false;
    bool selected = false;
    std::optional<bool> deleteEnabled;
    friend bool operator==(const Row&, const Row&) = default;
};
// The "now" marker after the focus group.
struct NowLine {
    friend bool operator==(const NowLine&, const NowLine&) = default;
};
using Entry = std::variant<Heading, Row, NowLine>;

using LifecycleOf = std::function<MeetingLifecycle(const MeetingRow&)>;

// The second line of a recorded row: "<short time>  <n> min" for the quiet statuses (recording, outline
// changed, ready, generate), the status message for the others.
std::string recordedMetadata(const MeetingRow& row, const MeetingLifecycle& lifecycle,
                             const platform::Date& now, const platform::Calendar& calendar);
// The next calendar meeting's second line: "<day title> · <short time>".
std::string upcomingMetadata(const CalendarMeeting& event, const platform::Date& now,
                             const platform::Calendar& calendar);

// "Recording" or "Next meeting" with the focus row and the now line, then each day's heading and rows.
std::vector<Entry> entries(const MeetingTimeline& timeline, const std::optional<WindowSelection>& selection,
                           const std::optional<ActiveMeeting>& active, const LifecycleOf& lifecycleOf,
                           const platform::Date& now, const platform::Calendar& calendar);
// The same over the UI state, as of the clock's now (reads the timeline, the selection, the active meeting
// and the minute).
std::vector<Entry> entries(const AppState& state, const platform::Calendar& calendar);

// Where the history scrolls after the next main-queue turn.
enum class Scroll { none, top, selection };
// When the history is first shown and whenever the open page changes: to its row, or to the top
// without one.
Scroll onSelection(const std::optional<WindowSelection>& selection);
// When the focus item's identity changes: to the top only when one comes up where there was none and
// no page is open.
Scroll onFocus(const std::optional<std::string>& previousFocusID, const std::optional<std::string>& focusID,
               const std::optional<WindowSelection>& selection);

} // namespace MeetingHistoryModel

} // namespace tamsel::app
