/*
 * Words day headings and durations for the timeline and adds up speaking time, each from its
 * arguments alone.
 */
#include <string_view>

#include "Platform/Text/DateSkeleton.h"
#include "Platform/Text/DurationText.h"
#include "TamselVoice/State/Timeline.h"

namespace tamsel::app {

std::string Timeline::dayTitle(const platform::Date& date, const platform::Date& now,
                               const platform::Calendar& calendar) {
    const std::optional<int> days = calendar.daysBetween(now, date);
    // A day count the calendar cannot give is treated like zero.
    if (!days || *days == 0) {
        return "Today";
    }
    if (*days == -1) {
        return "Yesterday";
    }
    if (*days == 1) {
        return "Tomorrow";
    }
    // Six days is the limit because seven days back has the same weekday name as today.
    if (*days < 0 && *days >= -6) {
        return platform::formattedDate(date, "EEEE", calendar);
    }
    const bool sameYear = calendar.year(date) == calendar.year(now);
    // From 30 December, 2 January is three days ahead in another year, so weekday, month, day and
    // year all show.
    const std::string_view skeleton =
        *days > 0 ? (sameYear ? "MMMMEEEEd" : "yMMMMEEEEd") : (sameYear ? "MMMMd" : "yMMMMd");
    return platform::formattedDate(date, skeleton, calendar);
}

std::int64_t talkMs(const std::vector<Segment>& segments, Segment::Channel channel) {
    std::int64_t total = 0;
    for (const Segment& segment : segments) {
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
        // Negative lengths are raised to zero, and 45,900 ms divides down to 45 seconds.
        return platform::shortDurationText(
            {{DurationUnit::second, std::max<std::int64_t>(milliseconds, 0) / second}});
    }
    std::vector<platform::DurationAmount> amounts;
    if (milliseconds >= hour) {
        amounts.push_back({DurationUnit::hour, milliseconds / hour});
    }
    // For 5,400,000 ms the remainder after one hour is 1,800,000 ms, which gives 30 minutes.
    if (const std::int64_t minutes = milliseconds % hour / minute; minutes > 0) {
        amounts.push_back({DurationUnit::minute, minutes});
    }
    return platform::shortDurationText(amounts);
}

} // namespace tamsel::app
