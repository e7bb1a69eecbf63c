#pragma once

#include <functional>

#include "Platform/Foundation/UUID.h"

namespace tamsel::app {

class AppState;

// The floating notepad of the running meeting. Until its panel is built it only holds what its buttons
// will do. Main thread only.
class Notepad {
public:
    using MeetingAction = std::function<void(const platform::UUID& meetingID)>;

    Notepad(AppState& state, MeetingAction expand, MeetingAction stopMeeting,
            std::function<void()> turnOnCallAudio, MeetingAction openEnhanced);
    Notepad(const Notepad&) = delete;
    Notepad& operator=(const Notepad&) = delete;

    const MeetingAction expand;
    const MeetingAction stopMeeting;
    const std::function<void()> turnOnCallAudio;
    const MeetingAction openEnhanced;

private:
    AppState& state_;
};

} // namespace tamsel::app
