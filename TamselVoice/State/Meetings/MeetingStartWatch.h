#pragma once

#include <unordered_set>

#include "Platform/Foundation/UUID.h"

namespace tamsel::app {

// What happens while a recording's start is under way: the recorder may take a while, and meanwhile a
// stop may cancel the start, the new capture may end, or the call may end. Lives on the main queue.
class MeetingStartWatch {
public:
    bool underWay() const { return starting_; }
    // A start begins, with nothing yet seen.
    void begin();
    // The recorder could not start: nothing seen during the start counts any more.
    void failed();
    // The recorder started `meetingID`. False when a stop or the capture's end came first: the start is
    // over and there is nothing to show. True when the recording stands.
    bool stands(const platform::UUID& meetingID);
    // After a start that stands: whether the call ended during it, so that its grace begins now.
    bool takeCallEnded();

    // A stop reached the recorder during the start.
    void cancel();
    void captureEnded(const platform::UUID& meetingID);
    // The call ended: true when a start is under way and the end was kept for later.
    bool deferCallEnd();
    void callResumed() { callEnded_ = false; }

private:
    bool starting_ = false;
    bool cancelled_ = false;
    std::unordered_set<platform::UUID> endedDuringStart_;
    bool callEnded_ = false;
};

} // namespace tamsel::app
