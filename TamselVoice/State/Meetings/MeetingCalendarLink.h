#pragma once

#include <memory>
#include <string>
#include <utility>

#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Log/Logger.h"
#include "TamselVoice/State/Awaiting.h"
#include "TamselVoice/State/Meetings/MeetingServices.h"

namespace tamsel {
class Store;
} // namespace tamsel

namespace tamsel::app {

class AppState;

// Links recordings to their calendar meetings: the event's notes move to the meeting, a selected event
// becomes the selected meeting, and a meeting still under its fallback title takes the event's title.
//
// Lives on the main queue; the calendar and store calls are awaits off it.
class MeetingCalendarLink {
public:
    MeetingCalendarLink(AppState& state, std::shared_ptr<Store> store,
                        std::shared_ptr<CalendarService> calendar, platform::MainQueue& queue,
                        platform::Executor& executor);
    MeetingCalendarLink(const MeetingCalendarLink&) = delete;
    MeetingCalendarLink& operator=(const MeetingCalendarLink&) = delete;

    // Links the stored meeting to the calendar meeting.
    void attach(const platform::UUID& meetingID, const CalendarMeeting& event, Completion completion = {});
    // Asks for calendar access, then links the meeting to the calendar meeting under way at its start.
    void attachOnceAllowed(const platform::UUID& meetingID, platform::Date startedAt,
                           std::string fallbackTitle, Completion completion = {});

private:
    template <typename Step, typename Continuation> void await(Step step, Continuation continuation) {
        awaitStep(executor_, queue_, lifetime_, std::move(step), std::move(continuation));
    }

    AppState& state_;
    std::shared_ptr<Store> store_;
    std::shared_ptr<CalendarService> calendar_;
    platform::MainQueue& queue_;
    platform::Executor& executor_;
    const platform::Logger logger_{"com.tamselvoice", "detector"};
    // Expires with the link, so continuations that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
