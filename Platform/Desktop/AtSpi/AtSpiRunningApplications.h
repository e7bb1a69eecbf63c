#pragma once

#include "Platform/Accessibility/RunningApplications.h"

namespace platform {

// The applications of the session as the accessibility bus (AT-SPI 2) knows them, for Wayland sessions,
// which tell no other program which window is active. The frontmost application is the one with an
// active top-level frame; where another shows one too, this app's own is the one that has just lost the
// keyboard. Its id is the name it gives the bus, which toolkits take from the program's application id
// (GTK) or name (Qt); without the bus no application runs.
class AtSpiRunningApplications final : public RunningApplications {
public:
    std::optional<RunningApplication> frontmost() override;
    std::optional<RunningApplication> application(std::int64_t processIdentifier) override;
    // Without windows to ask, an application has gone when its process has.
    bool isTerminated(const RunningApplication& application) override;
    // Does nothing: Wayland has no request for it.
    void activate(const RunningApplication& application) override;
};

} // namespace platform
