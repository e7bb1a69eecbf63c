#include "Platform/Desktop/GLib/GioPathMonitor.h"

#include <utility>

#include "Platform/Desktop/GLibDesktopModule.h"

namespace platform {
namespace {

// What a watch is when there is no monitor to ask: it never tells anything.
class SilentWatch final : public PathMonitor::Watch {};

} // namespace

GioPathMonitor::GioPathMonitor() : GioPathMonitor(nullptr) {}

GioPathMonitor::GioPathMonitor(GNetworkMonitor* monitor)
    : monitor_(GLibDesktopModule::shared().pathMonitor(monitor)) {}

GioPathMonitor::~GioPathMonitor() = default;

std::unique_ptr<PathMonitor::Watch> GioPathMonitor::start(UpdateHandler update) {
    if (!monitor_) {
        return std::make_unique<SilentWatch>();
    }
    return monitor_->start(std::move(update));
}

} // namespace platform
