/*
 * Words the gap between two dates by its size in whole minutes first and picks future or past only
 * at the end.
 */
#include "TamselVoice/State/Design/MeetingCountdown.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tamsel::app {

std::string meetingCountdown(const platform::Date& start, const platform::Date& now) {
    double seconds = start.secondsSince(now);
    // Whole minutes, truncated; far-apart dates stay within the integer's range.
    double minutesApart = std::trunc(std::min(std::fabs(seconds) / 60, 9.0e15));
    auto minutes = static_cast<std::int64_t>(minutesApart);
    if (minutes < 1) {
        return "Starts now";
    }
    // 125 minutes give "2 hr 5 min", 120 give "2 hr" and 45 give "45 min"; with at least one
    // minute left, the text is never empty.
    std::string parts;
    if (minutes >= 60) {
        parts = std::to_string(minutes / 60) + " hr";
    }
    if (minutes % 60 != 0) {
        parts += (parts.empty() ? "" : " ") + std::to_string(minutes % 60) + " min";
    }
    if (start > now) {
        return "Starts in " + parts;
    }
    return "Started " + parts + " ago";
}

} // namespace tamsel::app
