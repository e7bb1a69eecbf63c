#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Log/Logger.h"
#include "TamselVoice/State/Meetings/MainQueueTimer.h"

namespace tamsel::app {

class AppState;

// Stops a call's recording a grace period after the call application let go of the microphone; when
// that stop fails it tries once more a few seconds later. At the end of the grace the notepad shows the
// meeting as ended at once, before the stop is through.
//
// Lives on the main queue; its timers sleep on the clock.
class MeetingHangup {
public:
    // Stops the recording; the completion gets null on success, else the error.
    using Stop = std::function<void(std::function<void(std::exception_ptr)>)>;

    static constexpr int retrySeconds = 5;

    MeetingHangup(AppState& state, std::shared_ptr<platform::Clock> clock, platform::MainQueue& queue,
                  std::function<platform::Date()> now, Stop stop);
    MeetingHangup(const MeetingHangup&) = delete;
    MeetingHangup& operator=(const MeetingHangup&) = delete;

    // The call ended: the recording stops `graceMs` from now, unless the grace is cancelled first.
    void begin(int graceMs);
    // The call resumed: a grace under way ends, and the log says so.
    void callResumed();
    // The recording is being stopped anyway: a grace under way ends.
    void cancel();

private:
    void expired();
    void retryStop();

    AppState& state_;
    std::shared_ptr<platform::Clock> clock_;
    platform::MainQueue& queue_;
    std::function<platform::Date()> now_;
    Stop stop_;
    std::unique_ptr<MainQueueTimer> grace_;
    std::unique_ptr<MainQueueTimer> retry_;
    const platform::Logger logger_{"com.tamselvoice", "detector"};
    // Expires with the hang-up, so timers and stops that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
