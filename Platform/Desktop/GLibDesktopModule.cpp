/*
 * Opens the GLib module on the first request and passes each call on through the function pointers
 * its entry point filled in. The public methods all go through opened(), which does the loading
 * once and returns the same table from then on. After a failure the table stays empty, and each
 * method turns its null pointer into a neutral answer.
 */
#include "Platform/Desktop/GLibDesktopModule.h"

#include <utility>

#include "Platform/Foundation/LoadableModule.h"
#include "Platform/Log/Logger.h"

namespace platform {

GLibDesktopModule::GLibDesktopModule(std::string moduleFile) : moduleFile_(std::move(moduleFile)) {}

GLibDesktopModule& GLibDesktopModule::shared() {
    // Never destroyed: the monitor's thread and the GLib types the module registers live until exit.
    static GLibDesktopModule* const module = new GLibDesktopModule();
    return *module;
}

std::shared_ptr<PathMonitor> GLibDesktopModule::pathMonitor(GNetworkMonitor* monitor) {
    const BackEnd& backEnd = opened();
    return backEnd.pathMonitor != nullptr ? backEnd.pathMonitor(monitor) : nullptr;
}

bool GLibDesktopModule::animationsDisabled() {
    const BackEnd& backEnd = opened();
    return backEnd.animationsDisabled != nullptr && backEnd.animationsDisabled();
}

bool GLibDesktopModule::switchOnAccessibility() {
    const BackEnd& backEnd = opened();
    return backEnd.switchOnAccessibility != nullptr && backEnd.switchOnAccessibility();
}

const GLibDesktopModule::BackEnd& GLibDesktopModule::opened() {
    // Threads that arrive during the first opening wait here until it ends, so none reads a
    // half-written table. A failed opening counts as done and is not tried again.
    std::call_once(opened_, [this] {
        // Never closed: the GLib types the module registers live until exit.
        ModuleEntryPoint found = openModuleEntryPoint(moduleFile_, entryPointName);
        std::string failure = std::move(found.failure);
        if (found.symbol != nullptr) {
            // Filled in aside and copied only when complete: with two of the three pointers set,
            // backEnd_ stays all null and the failure is logged.
            BackEnd made;
            if (reinterpret_cast<EntryPoint>(found.symbol)(&programLogHost(), &made) &&
                made.pathMonitor != nullptr && made.animationsDisabled != nullptr &&
                made.switchOnAccessibility != nullptr) {
                backEnd_ = made;
            } else {
                failure = moduleEntryPointMissing(moduleFile_, entryPointName);
            }
        }
        if (!failure.empty()) {
            Logger("com.tamselvoice", "desktop").error("desktop services unavailable: {}", log::pub(failure));
        }
    });
    return backEnd_;
}

} // namespace platform
