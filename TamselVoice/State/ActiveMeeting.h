#pragma once

#include <string>

#include "Core/Model/Meeting.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel::app {

// The meeting being recorded or finishing.
struct ActiveMeeting {
    platform::UUID id;
    std::string title;
    platform::Date startedAt;
    Meeting::State state = Meeting::State::recording;

    friend bool operator==(const ActiveMeeting&, const ActiveMeeting&) = default;
};

// A meeting that has just ended and that the notepad still shows.
struct EndedMeeting {
    platform::UUID id;
    std::string title;
    platform::Date startedAt;
    platform::Date endedAt;

    friend bool operator==(const EndedMeeting&, const EndedMeeting&) = default;
};

} // namespace tamsel::app
