#pragma once

#include <optional>
#include <string>

#include "Core/Meetings/Calendar/CalendarMeeting.h"

namespace tamsel::app {

// A call offered for recording: raised by an application using the microphone, by a calendar meeting
// that is starting, or both.
struct Offer {
    // The application that raised it; empty when only a calendar meeting did.
    std::string source;
    std::optional<CalendarMeeting> event;

    friend bool operator==(const Offer&, const Offer&) = default;
};

} // namespace tamsel::app
