/*
 * Places times, hour labels and meeting blocks on the day strip and words its labels and tooltips.
 * The hour labels take their x from position, so they line up with whatever else is placed through
 * it over the same start, end and width. Nothing is kept between calls except one time formatter.
 */
#include "TamselVoice/State/Pages/HomeStrip.h"

#include <algorithm>

#include "Platform/Text/DateFormatter.h"
#include "Platform/Text/DateSkeleton.h"

namespace tamsel::app {
namespace {

constexpr double homeStripHour = 3600;

// Built on the first call and then reused; the style none leaves the date out of the text.
const platform::DateFormatter& homeStripShortTime() {
    static const platform::DateFormatter formatter(platform::DateFormatter::Style::none,
                                                   platform::DateFormatter::Style::shortStyle);
    return formatter;
}

} // namespace

double HomeStrip::position(const platform::Date& t, const platform::Date& start, const platform::Date& end,
                           double width) {
    const double span = end.secondsSince(start);
    // Keeps the division off a zero span, and std::clamp off a negative width, for which its
    // result is undefined.
    if (span <= 0 || width <= 0) {
        return 0;
    }
    return std::clamp(width * t.secondsSince(start) / span, 0.0, width);
}

std::vector<HomeStrip::HourLabel> HomeStrip::hourLabels(const platform::Date& start,
                                                        const platform::Date& end, double width) {
    std::vector<HourLabel> labels;
    if (end < start) {
        return labels;
    }
    const double step = (width < 550 ? 4 : 2) * homeStripHour;
    platform::Date t = start;
    while (true) {
        const double x = position(t, start, end, width);
        if (t == start) {
            // Tested before the end, so a strip whose start and end are equal gets a single
            // leading label.
            labels.push_back({t, x, HourLabel::Anchor::leading});
        } else if (t == end) {
            labels.push_back({t, x, HourLabel::Anchor::trailing});
        } else if (x <= width - endLabelRoom) {
            // On a 24-hour strip 600 wide, the label at 22 hours falls at 550, past the limit of
            // 544, and is left out; the one at 20 hours falls at 500 and stays.
            labels.push_back({t, x, HourLabel::Anchor::centre});
        }
        if (t == end) {
            break;
        }
        // The min makes the last step land exactly on `end`, which the loop needs in order to
        // stop.
        t = std::min(t.addingSeconds(step), end);
    }
    return labels;
}

double HomeStrip::height(const std::vector<HomeDay::Block>& blocks) {
    // Starting from -1 makes an empty list count as no lanes; lanes 0 and 1 give 2 × 52 + 44 =
    // 148.
    std::int64_t lastLane = -1;
    for (const HomeDay::Block& block : blocks) {
        lastLane = std::max(lastLane, block.lane);
    }
    return double(lastLane + 1) * laneHeight + blocksTop;
}

double HomeStrip::nowLabelCentre(double nowX, double width) {
    // The left inset is applied last and so wins: width 30 and now at 25 give min 10, then 20.
    // std::clamp would not do here, as its bounds would cross.
    return std::max(nowLabelInset, std::min(nowX, width - nowLabelInset));
}

double HomeStrip::barOpacity(const CalendarMeeting& meeting, const platform::Date& now) {
    // A meeting ending exactly now counts as ended, as it does in the home page's next-meeting
    // row.
    return meeting.end <= now ? 0.45 : 0.8;
}

std::string HomeStrip::hourText(const platform::Date& t, const platform::Calendar& calendar) {
    return platform::formattedDate(t, "ha", calendar);
}

std::string HomeStrip::nowText(const platform::Date& now, const platform::Calendar& calendar) {
    return platform::formattedDate(now, "HHmm", calendar, "en_GB");
}

std::string HomeStrip::blockTooltip(const CalendarMeeting& meeting) {
    return meeting.title + " · " + homeStripShortTime().string(meeting.start) + " – " +
           homeStripShortTime().string(meeting.end);
}

std::string HomeStrip::blockAccessibilityLabel(const CalendarMeeting& meeting) {
    return meeting.title + ", calendar meeting, " + homeStripShortTime().string(meeting.start) + " to " +
           homeStripShortTime().string(meeting.end);
}

std::string HomeStrip::accessibilityLabel(const platform::Date& now) {
    return "Today's calendar meetings, now " + homeStripShortTime().string(now);
}

} // namespace tamsel::app
