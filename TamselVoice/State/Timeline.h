#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Core/Model/MeetingRow.h"
#include "Core/Model/Segment.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Text/Calendar.h"
#include "TamselVoice/State/ActiveMeeting.h"
#include "TamselVoice/State/WindowSelection.h"

namespace tamsel::app {

// One entry of the meeting timeline: a calendar meeting still to come, or a recorded meeting (also the
// one being recorded).
class TimelineItem {
public:
    struct Upcoming {
        CalendarMeeting meeting;
        friend bool operator==(const Upcoming&, const Upcoming&) = default;
    };
    struct Recorded {
        MeetingRow row;
        friend bool operator==(const Recorded&, const Recorded&) = default;
    };
    using Value = std::variant<Upcoming, Recorded>;

    static TimelineItem upcoming(CalendarMeeting meeting) {
        return TimelineItem(Upcoming{std::move(meeting)});
    }
    static TimelineItem recorded(MeetingRow row) { return TimelineItem(Recorded{std::move(row)}); }

    template <typename Case>
    requires std::is_constructible_v<Value, Case> TimelineItem(Case value) : value_(std::move(value)) {}

    const Value& value() const { return value_; }
    // Its identity in lists: "event-" and the event id, or "meeting-" and the row's UUID text.
    std::string id() const;
    // The event's start or the row's startedAt.
    platform::Date start() const;
    // The event selection of an upcoming item, the meeting selection of a recorded one.
    WindowSelection selection() const;

    friend bool operator==(const TimelineItem&, const TimelineItem&) = default;

private:
    Value value_;
};

// Items of one local day, `day` the start of that day.
template <typename Element> struct DayGroup {
    platform::Date day;
    std::vector<Element> items;

    friend bool operator==(const DayGroup&, const DayGroup&) = default;
};

// The main window's meeting timeline: one item ahead of the history, then the recorded meetings by day.
struct MeetingTimeline {
    std::optional<TimelineItem> focus;
    std::vector<DayGroup<MeetingRow>> recordedDays;

    // The focus, then every recorded row day after day, in stored order.
    std::vector<TimelineItem> items() const;
    // items() as selections, one for one.
    std::vector<WindowSelection> selections() const;

    friend bool operator==(const MeetingTimeline&, const MeetingTimeline&) = default;
};

// Pure operations that build the timeline and group by local day.
namespace Timeline {

// The focus is the meeting being recorded, else the next calendar meeting that has not ended; the
// history is every other row, latest start first, grouped by day.
MeetingTimeline meetings(const std::vector<MeetingRow>& rows, const std::vector<CalendarMeeting>& upcoming,
                         const std::optional<ActiveMeeting>& active, const platform::Date& now,
                         const platform::Calendar& calendar);

// One pass in the given order: an item joins the last group when its day is that group's, else starts a
// new one. Nothing is sorted and runs that are not adjacent are not merged.
template <typename Element, typename DateOf>
std::vector<DayGroup<Element>> byDay(const std::vector<Element>& items, DateOf&& date,
                                     const platform::Calendar& calendar) {
    std::vector<DayGroup<Element>> groups;
    for (const Element& item : items) {
        const platform::Date day = calendar.startOfDay(date(item));
        if (groups.empty() || groups.back().day != day) {
            groups.push_back({day, {}});
        }
        groups.back().items.push_back(item);
    }
    return groups;
}

// The heading of the day that holds `date`, seen from `now`: "Today", "Yesterday", "Tomorrow", the
// weekday for two to six days back, month and day a week back or more, weekday, month and day two days
// ahead or more, the year added to the last two outside the year of `now`; in the user's locale and
// the calendar's time zone.
std::string dayTitle(const platform::Date& date, const platform::Date& now,
                     const platform::Calendar& calendar);

} // namespace Timeline

// One side's speaking time: the lengths of its segments added up, a segment ending before it starts
// counting nothing.
std::int64_t talkMs(const std::vector<Segment>& segments, Segment::Channel channel);

// A length as abbreviated units in the user's locale: hours and minutes from a minute up ("1 hr, 30 min"),
// else seconds ("45 sec"); units of value zero are left out, the smallest is cut to a whole number
// (never rounded up into the next), and anything under a second is "0 sec".
std::string minutesText(std::int64_t milliseconds);

} // namespace tamsel::app
