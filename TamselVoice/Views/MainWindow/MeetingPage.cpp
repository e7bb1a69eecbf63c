#include "TamselVoice/Views/MainWindow/MeetingPage.h"

#include <QVBoxLayout>

#include "TamselVoice/Views/Chat/ChatWorkspace.h"

namespace tamsel::app {

MeetingPage::MeetingPage(AppState& state, const WindowActions&, const platform::UUID& meetingID,
                         std::optional<ActiveMeeting> active, std::function<void()>, QWidget* parent)
    : QWidget(parent), meetingID_(meetingID), active_(std::move(active)) {
    setObjectName("meeting-page");
    // Until the page's own content is built, the chat panel around an empty one.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ChatWorkspace(state, new QWidget, this));
}

} // namespace tamsel::app
