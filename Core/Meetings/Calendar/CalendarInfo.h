#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tamsel {

// One calendar of the user's calendar store, with the user's choice whether its events are read.
struct CalendarInfo {
    // The calendar's identifier in the store.
    std::string id;
    std::string name;
    // The title of the account that holds it.
    std::string account;
    // 0xRRGGBB; 0x5E88C1 when the calendar has no usable colour.
    std::uint32_t colorHex = 0;
    // Whether this calendar's events are read for meetings: the user's choice, else defaultIncluded.
    bool included = false;

    // Subscribed and birthday calendars are off, and so are calendars titled "holidays", "birthdays",
    // "siri suggestions" or "scheduled reminders" (whatever the case and blanks around it); every
    // other calendar is on.
    static bool defaultIncluded(std::string_view name, bool subscribed, bool birthday);

    friend bool operator==(const CalendarInfo&, const CalendarInfo&) = default;
};

} // namespace tamsel
