#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.h"
#include "Platform/Text/Calendar.h"
#include "TamselVoice/State/Home/HomeDay.h"

namespace tamsel::app {

// The arithmetic of the home page's day strip: where times fall on it, which hour labels it carries and
// how high it is. The drawing is Views/Pages/HomeDayStrip.
struct HomeStrip {
    struct HourLabel {
        enum class Anchor { leading, centre, trailing };
        platform::Date time;
        double x = 0;
        Anchor anchor = Anchor::centre;

        friend bool operator==(const HourLabel&, const HourLabel&) = default;
    };

    static constexpr double laneHeight = 52;
    static constexpr double blocksTop = 44;
    static constexpr double blockHeight = 48;
    static constexpr double lineY = 32;
    static constexpr double nowLineTop = 24;
    static constexpr double nowLabelTop = 17;
    // An hour label this close to the right edge would run into the end label.
    static constexpr double endLabelRoom = 56;
    static constexpr double nowLabelInset = 20;
    static constexpr double initialWidth = 600;

    // `t` on a strip `width` wide over [start, end], kept within 0 to width.
    static double position(const platform::Date& t, const platform::Date& start, const platform::Date& end,
                           double width);
    // Every 4 hours under 550 points, else every 2, from `start`; the last step shortened to end on `end`.
    // Labels other than the first and the last are centred, and left out within 56 points of the right
    // edge.
    static std::vector<HourLabel> hourLabels(const platform::Date& start, const platform::Date& end,
                                             double width);
    // (largest lane + 1) × 52 + 44: 44 for a day without blocks.
    static double height(const std::vector<HomeDay::Block>& blocks);
    // The top of a block in `lane`.
    static double blockTop(std::int64_t lane) { return double(lane) * laneHeight + blocksTop; }
    // Where the now label is centred: the now position kept 20 points inside both edges (the left one
    // wins on a strip narrower than 40).
    static double nowLabelCentre(double nowX, double width);
    // A meeting's duration bar is dimmed once it has ended.
    static double barOpacity(const CalendarMeeting& meeting, const platform::Date& now);

    // The hour with an abbreviated day period in the user's locale ("7 AM" in US English).
    static std::string hourText(const platform::Date& t, const platform::Calendar& calendar);
    // Two-digit 24-hour hour and minute, "09:05", whatever the user's locale.
    static std::string nowText(const platform::Date& now, const platform::Calendar& calendar);
    // "Design review · 9:30 AM – 10:00 AM".
    static std::string blockTooltip(const CalendarMeeting& meeting);
    // "Design review, calendar meeting, 9:30 AM to 10:00 AM".
    static std::string blockAccessibilityLabel(const CalendarMeeting& meeting);
    // "Today's calendar meetings, now 9:30 AM".
    static std::string accessibilityLabel(const platform::Date& now);
};

} // namespace tamsel::app
