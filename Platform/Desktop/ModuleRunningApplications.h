#pragma once

#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Desktop/AtSpiModule.h"

namespace platform {

// The applications the AT-SPI module knows (see AtSpi/AtSpiRunningApplications.h), for Wayland sessions;
// the module is opened on the first call, not when this is made. When it cannot be opened, no application
// runs, as without the accessibility bus. Asked on the Qt application's thread, where no other
// application is active, this one is in front while Qt gives one of its windows the keyboard.
class ModuleRunningApplications final : public RunningApplications {
public:
    explicit ModuleRunningApplications(AtSpiModule& module = AtSpiModule::shared());

    std::optional<RunningApplication> frontmost() override;
    std::optional<RunningApplication> application(std::int64_t processIdentifier) override;
    bool isTerminated(const RunningApplication& application) override;
    void activate(const RunningApplication& application) override;

private:
    AtSpiModule& module_;
};

} // namespace platform
