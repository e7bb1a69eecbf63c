/*
 * Holds the process-wide path monitor in a slot that starts with a silent one, so installed() does
 * not depend on install() having been called.
 */
#include "Platform/Net/PathMonitor.h"

#include "Platform/Foundation/ProviderSlot.h"

namespace platform {
namespace {

// A process without a desktop hears of no network changes.
class SilentPathMonitor final : public PathMonitor {
public:
    // The update handler is dropped uncalled, but the caller still gets a Watch to hold rather
    // than null.
    std::unique_ptr<Watch> start(UpdateHandler) override { return std::make_unique<Watch>(); }
};

ProviderSlot<PathMonitor>& pathMonitorSlot() {
    static ProviderSlot<PathMonitor> slot(std::make_shared<SilentPathMonitor>());
    return slot;
}

} // namespace

std::shared_ptr<PathMonitor> PathMonitor::installed() {
    return pathMonitorSlot().current();
}

void PathMonitor::install(std::shared_ptr<PathMonitor> monitor) {
    pathMonitorSlot().install(std::move(monitor));
}

} // namespace platform
