#pragma once

#include <functional>
#include <memory>

#include "Platform/Foundation/UUID.h"

class QWidget;

namespace platform {
class UserDefaults;
}

namespace tamsel::app {

class AppState;
class NotepadPanel;

// The floating notepad of the running or just-ended meeting: one panel, built at launch and kept for the
// process, shown and hidden by following `AppState::notepad()` alone. It never takes the focus when it
// shows, stands on every workspace, and comes back where the user left it. Closing it only tells the
// state. Main thread only.
class Notepad {
public:
    using MeetingAction = std::function<void(const platform::UUID& meetingID)>;

    Notepad(AppState& state, MeetingAction expand, MeetingAction stopMeeting,
            std::function<void()> turnOnCallAudio, MeetingAction openEnhanced);
    // With the user defaults the panel's frame is kept in.
    Notepad(AppState& state, MeetingAction expand, MeetingAction stopMeeting,
            std::function<void()> turnOnCallAudio, MeetingAction openEnhanced,
            platform::UserDefaults& defaults);
    ~Notepad();
    Notepad(const Notepad&) = delete;
    Notepad& operator=(const Notepad&) = delete;

    const MeetingAction expand;
    const MeetingAction stopMeeting;
    const std::function<void()> turnOnCallAudio;
    const MeetingAction openEnhanced;

    QWidget* panel() const;

private:
    void observe();

    AppState& state_;
    std::unique_ptr<NotepadPanel> panel_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tamsel::app
