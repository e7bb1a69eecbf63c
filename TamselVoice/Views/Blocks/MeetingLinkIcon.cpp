/*
 * Chooses a calendar meeting's icon by asking the app identities what opens its video link.
 */
#include "TamselVoice/Views/Blocks/MeetingLinkIcon.h"

#include "TamselVoice/State/Design/AppIdentity.h"
#include "TamselVoice/Views/Design/AppIcons.h"

namespace tamsel::app {

QWidget* makeMeetingLinkIcon(const CalendarMeeting& meeting, QWidget* parent) {
    return makeMeetingLinkIcon(meeting, AppIdentity::shared(), parent);
}

QWidget* makeMeetingLinkIcon(const CalendarMeeting& meeting, AppIdentity& identities, QWidget* parent) {
    if (meeting.videoURL) {
        if (std::optional<AppIdentity::Info> info = identities.opening(meeting.videoURL->string())) {
            return new AppIcon(info->icon, 16, parent);
        }
    }
    // Reached both without a link and when `opening` finds nothing, so the caller gets a widget
    // either way.
    return new IconWell("calendar", 16, parent);
}

} // namespace tamsel::app
