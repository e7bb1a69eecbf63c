#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "Platform/Foundation/UUID.h"
#include "TamselVoice/State/ActiveMeeting.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"

namespace tamsel::app {

class AppState;

// The page of one recorded meeting (the selected, loaded one); `active` only while it is the meeting
// being recorded. Empty for now.
class MeetingPage : public QWidget {
public:
    MeetingPage(AppState& state, const WindowActions& actions, const platform::UUID& meetingID,
                std::optional<ActiveMeeting> active, std::function<void()> requestDelete,
                QWidget* parent = nullptr);

    const platform::UUID& meetingID() const { return meetingID_; }
    const std::optional<ActiveMeeting>& active() const { return active_; }
    // The page stays while its meeting does; the live recording comes and goes.
    void setActive(std::optional<ActiveMeeting> active) { active_ = std::move(active); }

private:
    platform::UUID meetingID_;
    std::optional<ActiveMeeting> active_;
};

} // namespace tamsel::app
