#pragma once

#include <optional>
#include <string>

namespace platform {

// A colour in sRGB, each component from 0 to 1.
struct CalendarColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    friend bool operator==(const CalendarColor&, const CalendarColor&) = default;
};

// One calendar of events in the user's calendar store.
struct EventCalendar {
    // Stable for the life of the calendar in the store.
    std::string identifier;
    std::string title;
    // The title of the account that holds it ("On This Computer", an online account).
    std::string sourceTitle;
    // Absent when the calendar has none, or none that converts to sRGB.
    std::optional<CalendarColor> color;
    // Read from a feed the user subscribed to, rather than kept by the user.
    bool subscribed = false;
    // Made by the store from the birthdays of the user's contacts.
    bool birthday = false;

    friend bool operator==(const EventCalendar&, const EventCalendar&) = default;
};

} // namespace platform
