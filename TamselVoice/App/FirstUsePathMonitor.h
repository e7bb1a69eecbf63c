#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "Platform/Net/PathMonitor.h"

namespace tamsel::app {

// A path monitor made by `make` when the first watch starts, not at launch: the system's monitor loads
// GIO's modules and asks the network service for its answer before it returns, which would hold up the
// first window, while nothing watches the network until the speech engine has tried its download.
class FirstUsePathMonitor final : public platform::PathMonitor {
public:
    explicit FirstUsePathMonitor(std::function<std::shared_ptr<platform::PathMonitor>()> make);

    std::unique_ptr<Watch> start(UpdateHandler update) override;

private:
    std::function<std::shared_ptr<platform::PathMonitor>()> make_;
    std::once_flag made_;
    std::shared_ptr<platform::PathMonitor> monitor_;
};

} // namespace tamsel::app
