#pragma once

#include <functional>

#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Platform/Foundation/Date.h"
#include "TamselVoice/Views/Blocks/PillCapsule.h"

class QLabel;

namespace tamsel::app {

class PillButton;

// The event page's capsule while the calendar meeting has not ended: the countdown to its start at
// `now` in white at 72 %, "Join" when it has a web or mail link (opened with the default application
// through the link opener), and "Record". Kept at its natural size.
class OfferCapsule : public PillCapsule {
public:
    OfferCapsule(CalendarMeeting event, platform::Date now, std::function<void()> record,
                 QWidget* parent = nullptr);

    QLabel* countdownLabel() const { return countdown_; }
    // Null when the event has no link that opens.
    PillButton* joinButton() const { return join_; }
    PillButton* recordButton() const { return record_; }

private:
    QLabel* countdown_;
    PillButton* join_ = nullptr;
    PillButton* record_;
};

} // namespace tamsel::app
