#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Meetings/Calendar/CalendarInfo.h"

namespace tamsel::app {

// The calendar checklist's list: one group per account.
struct CalendarGroup {
    std::string account;
    std::vector<CalendarInfo> calendars;
    friend bool operator==(const CalendarGroup&, const CalendarGroup&) = default;
};

struct CalendarGroups {
    // The distinct account names in plain byte order (names differing in case are two accounts), each
    // with its calendars in the list's order.
    static std::vector<CalendarGroup> of(const std::vector<CalendarInfo>& calendars);

    struct Color {
        double red = 0;
        double green = 0;
        double blue = 0;
        friend bool operator==(const Color&, const Color&) = default;
    };
    // The sRGB components of 0xRRGGBB, each from 0 to 1.
    static Color color(std::uint32_t colorHex);
};

} // namespace tamsel::app
