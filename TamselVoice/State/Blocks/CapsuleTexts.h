#pragma once

#include <optional>
#include <string>

#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Platform/Foundation/Date.h"

namespace tamsel::app {

// The live capsule's running time from `startedAt` to `now` in whole seconds: "m:ss" below an hour,
// "h:mm:ss" from an hour on; a start in the future reads "0:00".
std::string liveCapsuleElapsed(const platform::Date& startedAt, const platform::Date& now);

// The link the offer capsule's Join opens: the event's video link when the link opener hands such a link
// on (a web or mail link); none otherwise, so a local file or a custom scheme from someone else's
// invitation gets no Join.
std::optional<std::string> offerJoinLink(const CalendarMeeting& event);

} // namespace tamsel::app
