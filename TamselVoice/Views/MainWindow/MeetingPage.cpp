#include "TamselVoice/Views/MainWindow/MeetingPage.h"

namespace tamsel::app {

MeetingPage::MeetingPage(AppState&, const WindowActions&, const platform::UUID& meetingID,
                         std::optional<ActiveMeeting> active, std::function<void()>, QWidget* parent)
    : QWidget(parent), meetingID_(meetingID), active_(std::move(active)) {
    setObjectName("meeting-page");
}

} // namespace tamsel::app
