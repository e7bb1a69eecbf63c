#pragma once

#include <cstdint>
#include <vector>

#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Text/Calendar.h"

namespace tamsel::app {

// Today's calendar meetings as the home page's day strip lays them out. Built afresh at each drawing.
struct HomeDay {
    // Where one meeting's block goes on a strip, in points from its left edge.
    struct Block {
        CalendarMeeting event;
        double x = 0;
        double width = 0;
        // The meeting's real duration, at least 3 points; it starts `barOffset` into the block, which
        // keeps the meeting's true start when the block slid left to fit.
        double bar = 0;
        double barOffset = 0;
        // The strip's row, 0 the first.
        std::int64_t lane = 0;

        friend bool operator==(const Block&, const Block&) = default;
    };

    // Meetings that last and overlap today (the day that holds `now`), earliest start first, equal
    // starts by id. The strip spans at least 07:00 to 21:00 and widens by whole hours to the first
    // meeting's start and the last one's end, never leaving today.
    HomeDay(const std::vector<CalendarMeeting>& meetings, const platform::Date& now,
            const platform::Calendar& calendar);

    // One block per entry of `events`, in order, on a strip `width` points wide: at least 104 points
    // wide (never wider than the strip), slid left to fit, each in the first lane with 8 points to spare
    // after the last block there, else a new lane.
    std::vector<Block> blocks(double width) const;

    std::vector<CalendarMeeting> events;
    platform::Date start;
    platform::Date end;
};

} // namespace tamsel::app
