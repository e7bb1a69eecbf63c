/*
 * Calls make_ once, inside the first start(); call_once makes simultaneous first callers wait
 * until monitor_ is set, and later ones reuse it.
 */
#include "TamselVoice/App/FirstUsePathMonitor.h"

#include <utility>

namespace tamsel::app {

FirstUsePathMonitor::FirstUsePathMonitor(std::function<std::shared_ptr<platform::PathMonitor>()> make)
    : make_(std::move(make)) {}

std::unique_ptr<platform::PathMonitor::Watch> FirstUsePathMonitor::start(UpdateHandler update) {
    std::call_once(made_, [this] { monitor_ = make_(); });
    return monitor_->start(std::move(update));
}

} // namespace tamsel::app
