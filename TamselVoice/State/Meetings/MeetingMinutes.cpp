/*
 * Turns a meeting's elapsed seconds into a short text.
 */
#include "TamselVoice/State/Meetings/MeetingMinutes.h"

#include <cmath>
#include <cstdint>

namespace tamsel::app {

std::string meetingMinutes(const MeetingRow& row, const platform::Date& now) {
    const platform::Date end = row.endedAt.value_or(now);
    // 119 seconds give 1.98, cut to 1; an end before the start goes negative and becomes 0 below.
    const double minutes = std::trunc(end.secondsSince(row.startedAt) / 60.0);
    return std::to_string(minutes > 0 ? static_cast<std::int64_t>(minutes) : 0) + " min";
}

} // namespace tamsel::app
