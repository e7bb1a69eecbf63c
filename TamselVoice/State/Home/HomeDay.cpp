/*
 * Selects and orders today's meetings, derives the hours the strip covers, and maps each meeting
 * to a block on it. The constructor fills `events`, `start` and `end`; blocks reads them and
 * changes nothing, so it can be called for several widths. Lanes are handed out greedily in the
 * order of `events`, which is why the sort comes first.
 */
#include "TamselVoice/State/Home/HomeDay.h"

#include <algorithm>

namespace tamsel::app {
namespace {

constexpr double homeDayMinimumBar = 3;
constexpr double homeDayMinimumBlockWidth = 104;
constexpr double homeDayLaneGap = 8;
constexpr int homeDayStartHour = 7;
constexpr int homeDayEndHour = 21;
constexpr double homeDaySecondsPerHour = 3600;

} // namespace

HomeDay::HomeDay(const std::vector<CalendarMeeting>& meetings, const platform::Date& now,
                 const platform::Calendar& calendar) {
    const platform::Date dayStart = calendar.startOfDay(now);
    // Found through the calendar, since a day with a clock change does not last 24 hours.
    const platform::Date dayEnd = calendar.startOfDay(calendar.addingDays(1, dayStart));
    for (const CalendarMeeting& meeting : meetings) {
        // Touching is not overlapping: a meeting that ends exactly at midnight belongs to the day
        // before.
        if (meeting.end > meeting.start && meeting.start < dayEnd && meeting.end > dayStart) {
            events.push_back(meeting);
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const CalendarMeeting& first, const CalendarMeeting& second) {
                         if (first.start != second.start) {
                             return first.start < second.start;
                         }
                         return first.id < second.id;
                     });

    const platform::Date seven = calendar.atTime(now, homeDayStartHour, 0);
    const platform::Date twentyOne = calendar.atTime(now, homeDayEndHour, 0);

    // With no meetings, dayEnd lets 07:00 win the minimum below.
    const platform::Date firstStart = events.empty() ? dayEnd : events.front().start;
    // A first start at 06:40 gives 06:00; one from yesterday evening is cut to midnight.
    start = std::max(calendar.startOfHour(std::min(firstStart, seven)), dayStart);

    // The meeting that starts last need not end last, so all ends are compared.
    platform::Date lastEnd = dayStart;
    for (const CalendarMeeting& meeting : events) {
        lastEnd = std::max(lastEnd, meeting.end);
    }
    lastEnd = std::max(lastEnd, twentyOne);
    const platform::Date hourStart = calendar.startOfHour(lastEnd);
    // An end at 22:00 stays, while 22:10 becomes 23:00.
    end = std::min(hourStart == lastEnd ? lastEnd : hourStart.addingSeconds(homeDaySecondsPerHour), dayEnd);
}

std::vector<HomeDay::Block> HomeDay::blocks(double stripWidth) const {
    const double width = std::max(stripWidth, 0.0);
    const double span = end.secondsSince(start);
    // Where an instant falls on the strip, kept on it.
    const auto position = [&](const platform::Date& moment) {
        return span > 0 ? std::clamp(moment.secondsSince(start) / span * width, 0.0, width) : 0.0;
    };
    std::vector<Block> result;
    result.reserve(events.size());
    std::vector<double> laneEnds;
    for (const CalendarMeeting& meeting : events) {
        const double s = position(meeting.start);
        const double e = position(meeting.end);
        Block block{meeting};
        // On a 1400-point strip from 07:00 to 21:00, a meeting from 20:30 to 21:00 has s = 1350
        // and a 50-point bar. Its block is 104 wide, slides left to x = 1296, and barOffset is 54.
        block.bar = std::max(e - s, homeDayMinimumBar);
        block.width = std::min(std::max(block.bar, homeDayMinimumBlockWidth), width);
        block.x = std::min(s, std::max(width - block.width, 0.0));
        block.barOffset = s - block.x;
        // Lanes compare drawn blocks, not times: on that strip a half hour at 09:00 fills 200 to
        // 304, so a meeting at 10:00, at x = 300, needs another lane.
        const auto lane = std::find_if(laneEnds.begin(), laneEnds.end(),
                                       [&](double laneEnd) { return laneEnd + homeDayLaneGap <= block.x; });
        // Taken before push_back, which may invalidate the iterator; with no lane found it equals
        // the new lane's index.
        block.lane = lane - laneEnds.begin();
        if (lane == laneEnds.end()) {
            laneEnds.push_back(block.x + block.width);
        } else {
            *lane = block.x + block.width;
        }
        result.push_back(std::move(block));
    }
    return result;
}

} // namespace tamsel::app
