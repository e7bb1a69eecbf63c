/*
 * Builds the meeting timeline and the texts shown with it. `Timeline::meetings` adds the active
 * meeting to the stored rows if it is absent, picks the focus, sorts what remains and hands it to
 * `byDay`; `items` and `selections` then flatten the result into one list. A `TimelineItem` holds
 * one of two cases, so its methods test for `Upcoming` and otherwise read `Recorded`. Nothing here
 * keeps state between calls.
 */
#include "TamselVoice/State/Timeline.h"

#include <algorithm>
#include <string_view>

#include "Platform/Text/DateSkeleton.h"
#include "Platform/Text/DurationText.h"

namespace tamsel::app {

std::string TimelineItem::id() const {
    if (const auto* upcoming = std::get_if<Upcoming>(&value_)) {
        // The prefixes keep an event and a recorded row distinct even if their ids had the same
        // text.
        return "event-" + upcoming->meeting.id;
    }
    return "meeting-" + std::get<Recorded>(value_).row.id.uuidString();
}

platform::Date TimelineItem::start() const {
    if (const auto* upcoming = std::get_if<Upcoming>(&value_)) {
        return upcoming->meeting.start;
    }
    return std::get<Recorded>(value_).row.startedAt;
}

WindowSelection TimelineItem::selection() const {
    if (const auto* upcoming = std::get_if<Upcoming>(&value_)) {
        return WindowSelection::event(upcoming->meeting.id);
    }
    return WindowSelection::meeting(std::get<Recorded>(value_).row.id);
}

std::vector<TimelineItem> MeetingTimeline::items() const {
    std::vector<TimelineItem> result;
    if (focus) {
        result.push_back(*focus);
    }
    for (const auto& day : recordedDays) {
        for (const auto& row : day.items) {
            result.push_back(TimelineItem::recorded(row));
        }
    }
    return result;
}

// Walks the focus and days in the same order as `items`, without copying whole rows; a change to
// one order has to be made in both.
std::vector<WindowSelection> MeetingTimeline::selections() const {
    std::vector<WindowSelection> result;
    if (focus) {
        result.push_back(focus->selection());
    }
    for (const auto& day : recordedDays) {
        for (const auto& row : day.items) {
            result.push_back(WindowSelection::meeting(row.id));
        }
    }
    return result;
}

namespace {

// Of the calendar meetings not ended by `now`, the earliest start, then the smaller id; on a full tie
// the earlier in the list.
const CalendarMeeting* nextCalendarMeeting(const std::vector<CalendarMeeting>& upcoming,
                                           const platform::Date& now) {
    const CalendarMeeting* next = nullptr;
    for (const auto& meeting : upcoming) {
        // Only the end is compared, so a meeting already under way can still be next, while one
        // ending exactly at `now` is passed over.
        if (!(meeting.end > now)) {
            continue;
        }
        if (!next || meeting.start < next->start || (meeting.start == next->start && meeting.id < next->id)) {
            next = &meeting;
        }
    }
    return next;
}

} // namespace

MeetingTimeline Timeline::meetings(const std::vector<MeetingRow>& rows,
                                   const std::vector<CalendarMeeting>& upcoming,
                                   const std::optional<ActiveMeeting>& active, const platform::Date& now,
                                   const platform::Calendar& calendar) {
    // A copy, because a row may be added below and the rows are later moved out.
    std::vector<MeetingRow> all = rows;
    if (active &&
        std::none_of(all.begin(), all.end(), [&](const MeetingRow& row) { return row.id == active->id; })) {
        // A meeting whose row the store has not delivered yet still shows, as a plain new row.
        all.push_back(MeetingRow::make(active->id, active->title, "", active->startedAt, std::nullopt,
                                       std::nullopt, std::nullopt, {}));
    }

    MeetingTimeline timeline;
    std::optional<platform::UUID> liveID;
    if (active && active->state == Meeting::State::recording) {
        // The search always finds a row, since the step above added one if the id was absent.
        const auto live =
            std::find_if(all.begin(), all.end(), [&](const MeetingRow& row) { return row.id == active->id; });
        liveID = live->id;
        timeline.focus = TimelineItem::recorded(*live);
    } else if (const CalendarMeeting* next = nextCalendarMeeting(upcoming, now)) {
        // Reached only when nothing is recording; a meeting in another state, such as processing,
        // stays in the history.
        timeline.focus = TimelineItem::upcoming(*next);
    }

    std::vector<MeetingRow> history;
    history.reserve(all.size());
    for (auto& row : all) {
        // An empty `liveID` is unequal to every id, so without a recording all rows are kept. The
        // focus holds its own copy, so moving rows out does not affect it.
        if (row.id != liveID) {
            history.push_back(std::move(row));
        }
    }
    // UUID bytes order as their upper-case hexadecimal text does, so comparing ids compares their texts.
    std::stable_sort(history.begin(), history.end(), [](const MeetingRow& first, const MeetingRow& second) {
        if (first.startedAt != second.startedAt) {
            return first.startedAt > second.startedAt;
        }
        // Equal starts fall back to the larger id first, so the order does not depend on how the
        // rows arrived.
        return first.id > second.id;
    });
    // Grouping merges only neighbouring rows of the same day, so the sort has to come first.
    timeline.recordedDays = byDay(
        history, [](const MeetingRow& row) { return row.startedAt; }, calendar);
    return timeline;
}

std::string Timeline::dayTitle(const platform::Date& date, const platform::Date& now,
                               const platform::Calendar& calendar) {
    const std::optional<int> days = calendar.daysBetween(now, date);
    // Zero covers any time on the same day, earlier or later than `now`.
    if (!days || *days == 0) {
        return "Today";
    }
    if (*days == -1) {
        return "Yesterday";
    }
    if (*days == 1) {
        return "Tomorrow";
    }
    if (*days < 0 && *days >= -6) {
        return platform::formattedDate(date, "EEEE", calendar);
    }
    // Seen from 10 March, 2 March is eight days back in the same year and shows month and day
    // only; the same date a year earlier adds the year.
    const bool sameYear = calendar.year(date) == calendar.year(now);
    const std::string_view skeleton =
        *days > 0 ? (sameYear ? "MMMMEEEEd" : "yMMMMEEEEd") : (sameYear ? "MMMMd" : "yMMMMd");
    return platform::formattedDate(date, skeleton, calendar);
}

std::int64_t talkMs(const std::vector<Segment>& segments, Segment::Channel channel) {
    std::int64_t total = 0;
    for (const Segment& segment : segments) {
        // Skipping reversed segments keeps a negative length from shrinking the total. Overlaps
        // are counted in full: 0 to 1000 and 500 to 1500 add up to 2000.
        if (segment.channel == channel && segment.endMs > segment.startMs) {
            total += segment.endMs - segment.startMs;
        }
    }
    return total;
}

std::string minutesText(std::int64_t milliseconds) {
    using platform::DurationUnit;
    constexpr std::int64_t second = 1'000;
    constexpr std::int64_t minute = 60 * second;
    constexpr std::int64_t hour = 60 * minute;
    if (milliseconds < minute) {
        // The clamp to zero comes before the division, so a negative length reads as zero seconds.
        return platform::shortDurationText(
            {{DurationUnit::second, std::max<std::int64_t>(milliseconds, 0) / second}});
    }
    std::vector<platform::DurationAmount> amounts;
    if (milliseconds >= hour) {
        amounts.push_back({DurationUnit::hour, milliseconds / hour});
    }
    // Below an hour this is at least 1, so the list is never empty; at exactly 7,200,000 ms it is
    // 0 and the two hours stand alone.
    if (const std::int64_t minutes = milliseconds % hour / minute; minutes > 0) {
        amounts.push_back({DurationUnit::minute, minutes});
    }
    return platform::shortDurationText(amounts);
}

} // namespace tamsel::app
