#pragma once

#include <functional>

#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Desktop/AtSpiModule.h"

namespace platform {

// The applications the AT-SPI module knows (see AtSpi/AtSpiRunningApplications.h), for Wayland sessions;
// the module is opened on the first call, not when this is made. When it cannot be opened, no application
// runs, as without the accessibility bus. Asked on the Qt application's thread, where no other
// application is active, this one is in front while Qt gives one of its windows the keyboard. Given how
// to ask the display whether one of this process's windows has the keyboard, this process is in front only
// while one has: its toolkit lets a window go well after the compositor gave the keyboard to another
// (which may be a window the bus does not know, as a terminal), and later still while its thread is busy.
class ModuleRunningApplications final : public RunningApplications {
public:
    using OwnWindowHasFocus = std::function<bool()>;

    explicit ModuleRunningApplications(AtSpiModule& module = AtSpiModule::shared(),
                                       OwnWindowHasFocus ownWindowHasFocus = {});

    std::optional<RunningApplication> frontmost() override;
    std::optional<RunningApplication> application(std::int64_t processIdentifier) override;
    bool isTerminated(const RunningApplication& application) override;
    void activate(const RunningApplication& application) override;

private:
    // Whether `application` is this process though none of its windows has the keyboard.
    bool ownWithoutFocus(const std::optional<RunningApplication>& application) const;

    AtSpiModule& module_;
    const OwnWindowHasFocus ownWindowHasFocus_;
};

} // namespace platform
