/*
 * Loads the AT-SPI back end at most once successfully and hands out the two objects its entry
 * point made. Both accessors go through opened(), where simultaneous first callers wait for a
 * single attempt. A failed attempt is kept as well: later calls get the same null pointers without
 * another try.
 */
#include "Platform/Desktop/AtSpiModule.h"

#include <utility>

#include "Platform/Accessibility/AccessibilitySwitchedOn.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Desktop/GLibDesktopModule.h"
#include "Platform/Foundation/LoadableModule.h"
#include "Platform/Log/Logger.h"

namespace platform {
namespace {

void switchOnAccessibility() {
    // Only a call that returns true is recorded, with the time taken after the switch.
    if (GLibDesktopModule::shared().switchOnAccessibility()) {
        AccessibilitySwitchedOn::record(ContinuousClock::shared()->now().time_since_epoch());
    }
}

} // namespace

AtSpiModule::AtSpiModule(std::string moduleFile) : moduleFile_(std::move(moduleFile)) {}

AtSpiModule& AtSpiModule::shared() {
    // Never destroyed: the session's thread and the GLib types libatspi registers live until exit.
    static AtSpiModule* const module = new AtSpiModule();
    return *module;
}

std::shared_ptr<Accessibility> AtSpiModule::accessibility() {
    return opened().accessibility;
}

std::shared_ptr<RunningApplications> AtSpiModule::runningApplications() {
    return opened().runningApplications;
}

const AtSpiModule::BackEnd& AtSpiModule::opened() {
    std::call_once(opened_, [this] {
        // Never closed: the session's thread runs until exit.
        ModuleEntryPoint found = openModuleEntryPoint(moduleFile_, entryPointName);
        std::string failure = std::move(found.failure);
        if (found.symbol != nullptr) {
            // Lives on this stack frame, so the entry point must copy whatever it needs after
            // returning.
            const Host host{programLogHost(), switchOnAccessibility};
            BackEnd made;
            // Filled in a local first: if either pointer is missing, backEnd_ stays empty, and
            // callers never see one half without the other.
            if (reinterpret_cast<EntryPoint>(found.symbol)(&host, &made) && made.accessibility &&
                made.runningApplications) {
                backEnd_ = std::move(made);
            } else {
                failure = moduleEntryPointMissing(moduleFile_, entryPointName);
            }
        }
        if (!failure.empty()) {
            Logger("com.tamselvoice", "desktop")
                .error("accessibility trees unavailable: {}", log::pub(failure));
        }
    });
    return backEnd_;
}

} // namespace platform
